#include <gtest/gtest.h>

#include "platform/keychain/Nickname.h"

namespace {

// NSS calls back with the name that clashed for as long as the returned name
// clashes too: each answer must differ from every earlier one, and no name may
// make the count overflow.
TEST(NextNickname, CountsUpFromTheNameThatClashed) {
    struct Row {
        const char* taken;
        const char* next;
    };
    const Row rows[] = {
        {"Jan Jansen-15MEI26-0001", "Jan Jansen-15MEI26-0001 #2"},
        {"Jan Jansen-15MEI26-0001 #2", "Jan Jansen-15MEI26-0001 #3"},
        {"Alice #9", "Alice #10"},
        {"Team #5 #2", "Team #5 #3"},
        {"Alice #", "Alice # #2"},
        {"Alice #x", "Alice #x #2"},
        {"Alice #07", "Alice #07 #2"},
        {"Alice #99999999999999999999", "Alice #99999999999999999999 #2"},
        {"", " #2"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(platform::keychain::nextNickname(row.taken), row.next) << "taken: " << row.taken;
    }
}

}  // namespace
