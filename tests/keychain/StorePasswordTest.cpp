// A store protected by a password (made by certutil -N -f): the import asks
// through the store password prompt, at most three times, and writes nothing
// unless the password fits.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/StorePasswordPrompt.h"
#include "platform/keychain/Pkcs12Import.h"
#include "tests/keychain/BundleMaker.h"
#include "tests/keychain/ImportHelpers.h"
#include "tests/keychain/Shell.h"
#include "tests/keychain/StoreInspection.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace keychain_test {
namespace {

namespace fs = std::filesystem;
using platform::importStatusText;
using testing_support::runCommand;

// The password written to the file that `certutil -N` reads through `-f`, so it becomes the
// store's real password; the rows that should succeed end with this answer.
constexpr const char* kStorePassword = "geheim wachtwoord";

// One scripted import: the prompt's answers in order, the status the import must return, and the
// previousWasWrong flag expected on each question actually asked.
struct PasswordRow {
    const char* name;
    std::vector<std::optional<std::string>> answers;  // nullopt: "Annuleren"
    platform::OSStatus expected;
    std::vector<bool> toldWrong;  // previousWasWrong of each question asked
};

// Lets gtest show a failing row by its name instead of its raw bytes.
void PrintTo(const PasswordRow& row, std::ostream* out) {
    *out << row.name;
}

// Each test gets a fresh password-protected store in its own temporary folder, and the store
// setting points at it for the test's lifetime.
class StorePassword : public ::testing::TestWithParam<PasswordRow> {
protected:
    // Creates the folder, writes the password plus a newline for `-f` to read, and runs `certutil
    // -N`; stderr is merged so a failing setup shows certutil's message.
    void SetUp() override {
        fs::create_directory(folder);
        std::ofstream(passwordFile) << kStorePassword << "\n";
        int status = 0;
        const std::string output =
            runCommand("certutil -N -d " + shellQuoted("sql:" + folder.string()) + " -f " +
                           shellQuoted(passwordFile) + " 2>&1",
                       &status);
        ASSERT_EQ(status, 0) << output;
    }
    // Clears the prompt, because the lambda set in the test captures the test's locals by
    // reference and must not be called after they are gone.
    void TearDown() override { platform::setStorePasswordPrompt({}); }

    // Declared first: folder, passwordFile and storeSetting are built from its path, and members
    // are constructed in declaration order.
    testing_support::TempDir scratch;
    const fs::path folder = scratch.path() / "nssdb";
    const std::string passwordFile = (scratch.path() / "password").string();
    testing_support::ScopedEnv storeSetting{kStoreSetting, "sql:" + folder.string()};
    BundleMaker bundles;
};

TEST_P(StorePassword, AsksUntilItFitsOrTheUserGivesUp) {
    const Bundle bundle = bundles.make({});
    // Snapshots taken before the import, so a refused import can be shown to leave both the key
    // listing and the folder's files unchanged.
    const std::string listingBefore = storeListing(folder, passwordFile);
    const std::string contentsBefore = folderContents(folder);
    std::vector<platform::StorePasswordQuestion> asked;
    platform::setStorePasswordPrompt([&](const platform::StorePasswordQuestion& question)
                                         -> std::optional<platform::SecretText> {
        asked.push_back(question);
        const auto& answers = GetParam().answers;
        // asked.size() is the 1-based number of this question. A question past the end of the
        // list, or a nullopt answer, gives nullopt, which the rows expect to end as
        // errImportStorePasswordNotGiven.
        if (asked.size() > answers.size() || !answers[asked.size() - 1]) return std::nullopt;
        return platform::SecretText(*answers[asked.size() - 1]);
    });

    const ImportResult result = importBundle(bundle.bytes);

    EXPECT_EQ(result.status, GetParam().expected) << importStatusText(result.status);
    std::vector<bool> toldWrong;
    for (const auto& question : asked) {
        EXPECT_EQ(question.store, folder.string());
        toldWrong.push_back(question.previousWasWrong);
    }
    EXPECT_EQ(toldWrong, GetParam().toldWrong);
    // The listing is always taken with the right password, whatever the prompt answered.
    const std::string keys = runCommand("certutil -K -d " + shellQuoted("sql:" + folder.string()) +
                                        " -f " + shellQuoted(passwordFile) + " 2>&1");
    if (GetParam().expected == platform::errSecSuccess) {
        EXPECT_EQ(result.label(), "Jan Jansen-15MEI26-0001");
        EXPECT_NE(keys.find("Jan Jansen-15MEI26-0001"), std::string::npos) << keys;
    } else {
        // On failure nothing may be written: no items, the same key listing and the same files.
        EXPECT_TRUE(result.items.empty());
        EXPECT_EQ(storeListing(folder, passwordFile), listingBefore);
        EXPECT_EQ(folderContents(folder), contentsBefore);
    }
}

// In ThreeTimesWrong the fourth answer is the right password, yet it is never asked for; toldWrong
// {false, true, true} proves exactly three questions.
const PasswordRow kPasswordRows[] = {
    {"RightPassword", {kStorePassword}, platform::errSecSuccess, {false}},
    {"WrongThenRight", {"geheim", kStorePassword}, platform::errSecSuccess, {false, true}},
    {"Cancelled", {std::nullopt}, platform::errImportStorePasswordNotGiven, {false}},
    {"WrongThenCancelled",
     {"geheim", std::nullopt},
     platform::errImportStorePasswordNotGiven,
     {false, true}},
    // The third wrong answer is the last: no fourth question.
    {"ThreeTimesWrong",
     {"een", "twee", "drie", kStorePassword},
     platform::errImportStorePasswordNotGiven,
     {false, true, true}},
};

// Names each instance after its row; gtest accepts only letters, digits and underscores here, so
// row names must keep to those.
INSTANTIATE_TEST_SUITE_P(Answers, StorePassword, ::testing::ValuesIn(kPasswordRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keychain_test
