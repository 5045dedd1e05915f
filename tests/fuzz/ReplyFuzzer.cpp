// The handling of the web service's reply, fed arbitrary reply bytes: the
// UTF-8 decoding, the text between the tags, then the whole reply handler
// with a response whose status the input chooses. Each step is checked
// against a plain reimplementation of its rules, and the handler against what
// the window relies on: one completion, one progress step on the reply (two on
// success), the failure's own details line last, no secret in any line.
//
// Input: one byte choosing the status (and whether reply bytes come at all),
// then the reply's bytes.
#include <stdlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/MainQueue.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Settings.h"
#include "platform/core/SystemLog.h"
#include "platform/core/Text.h"
#include "service/RequestHelper.h"
#include "tests/fuzz/TemporaryStore.h"

namespace {

std::vector<std::string> logLines;
std::vector<std::string> detailsLines;
int updates = 0;

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "broken promise of the reply handling: %s\n", what.c_str());
    abort();
}

// The text between the first `open` tag and the first `close` after it, as
// long as no second `open` comes first; empty when there is no such `close`;
// nullopt without any `open`.
std::optional<std::string> between(std::string_view text, std::string_view open,
                                   std::string_view close) {
    const std::size_t start = text.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(start + open.size());
    rest = rest.substr(0, rest.find(open));
    const std::size_t end = rest.find(close);
    return std::string(end == std::string_view::npos ? std::string_view() : rest.substr(0, end));
}

std::string expectedExtraction(const std::optional<std::string>& reply) {
    if (!reply) return {};
    if (auto certificate = between(*reply, "<Base64Certificate>", "</Base64Certificate>")) {
        return *certificate;
    }
    return between(*reply, "<Foutbericht>", "</Foutbericht>").value_or("");
}

// UTF-16 code units of valid UTF-8: one per character, two for those that
// take four bytes.
std::size_t utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units;
}

void checkUtf8(std::string_view bytes, const std::optional<std::string>& text) {
    if (text.has_value() != platform::text::isValidUtf8(bytes)) {
        broken("utf8Text and isValidUtf8 disagree");
    }
    if (!text) return;
    if (*text != bytes) broken("utf8Text changed valid text");
    const std::u16string utf16 = platform::text::toUtf16(*text);
    if (utf16.size() != utf16Units(*text) || platform::text::utf16Length(*text) != utf16.size()) {
        broken("UTF-16 length miscounted");
    }
    if (platform::text::fromUtf16(utf16) != *text) broken("UTF-16 round trip changed the text");
}

constexpr std::array<std::int64_t, 8> kStatuses{200, 200, 200, 200, 204, 299, 300, 500};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::useTemporaryStore();

    // This thread is the main thread; queued tasks run when the input is done.
    static platform::TestMainLoop mainLoop;
    platform::setSystemLogSink([](const std::string& line) { logLines.push_back(line); });
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver("update", nullptr, [](const platform::Notification&) { ++updates; });
    center.addObserver("details", nullptr, [](const platform::Notification& notification) {
        const auto line = notification.userInfo.find("logging");
        detailsLines.push_back(line != notification.userInfo.end() ? line->second : "");
    });
    // A key of this process, as after a request: a certificate between the
    // tags then reaches the bundle step instead of stopping for want of a key.
    if (RequestHelper::base64CsrCreate().empty()) broken("no key pair");
    logLines.clear();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int64_t status = kStatuses[data[0] % kStatuses.size()];
    const bool withBytes = (data[0] & 0x80) == 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::optional<std::string> text = platform::text::utf8Text(bytes);
    checkUtf8(bytes, text);
    const std::string extracted = RequestHelper::responseToCert(text);
    if (extracted != expectedExtraction(text)) broken("responseToCert took the wrong text");

    logLines.clear();
    detailsLines.clear();
    updates = 0;
    int completions = 0;
    bool success = false;
    std::string message;
    RequestHelper::certificateLabel = std::string();
    RequestHelper::clientRequestResponseHandler(
        [&](bool ok, std::string m) {
            ++completions;
            success = ok;
            message = std::move(m);
        },
        withBytes ? std::optional<std::string>(bytes) : std::nullopt, platform::URLResponse{status},
        std::nullopt);
    while (platform::runMainQueueTasks() > 0) {
    }

    if (completions != 1) broken(std::to_string(completions) + " completion calls");
    if (updates != (success ? 2 : 1)) broken(std::to_string(updates) + " progress steps");
    const std::string expected =
        withBytes ? expectedExtraction(text) : expectedExtraction(std::nullopt);
    if (status >= 300) {
        if (message.find("(C07)") == std::string::npos) broken("status failure without C07");
    } else if (message != expected) {
        broken("the completion's message is not the text between the tags");
    }
    if (!success) {
        if (detailsLines.empty()) broken("a failure without a details line");
        const std::string& last = detailsLines.back();
        const char* wanted = status >= 300 ? "Fout bij het installeren van het certificaat"
                             : expected.empty()
                                 ? "Onbekende fout bij het installeren van het certificaat"
                             : utf16Units(expected) < 500
                                 ? "Onbekende fout (lengte) bij het installeren van het certificaat"
                                 : "Uw certificaat kon niet worden geïnstalleerd.";
        if (last != wanted) broken("last details line \"" + last + "\", wanted \"" + wanted + "\"");
    }
    // A reply may carry anything, the passphrase too; the lines that quote it
    // are no leak.
    const std::string passphrase = platform::settings::bundlePassphrase();
    if (bytes.find(passphrase) != std::string_view::npos) return 0;
    for (const auto* lines : {&logLines, &detailsLines}) {
        for (const std::string& line : *lines) {
            if (line.find(passphrase) != std::string::npos) broken("the passphrase in a line");
        }
    }
    return 0;
}
