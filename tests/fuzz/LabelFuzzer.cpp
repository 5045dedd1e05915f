// The expiry date read from the identity's label, fed arbitrary labels. Any
// bytes must give a result without a crash; for ASCII labels the result is
// checked against a plain reimplementation of the rule: the piece between
// the label's last two hyphens, DDMMMYY, becomes DD-MM-20YY, the month's
// number taken from the Dutch abbreviations, other letters kept as they are.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/SystemLog.h"
#include "platform/core/Text.h"
#include "service/RequestHelper.h"

namespace {

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "broken promise of the expiry date: %s\n", what.c_str());
    abort();
}

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string expectedDate(std::string_view label) {
    const std::size_t last = label.rfind('-');
    if (last == std::string_view::npos || last == 0) return {};
    const std::size_t before = label.rfind('-', last - 1);
    if (before == std::string_view::npos) return {};
    const std::string_view piece = label.substr(before + 1, last - before - 1);
    if (piece.size() < 7) return {};
    static constexpr std::array<std::string_view, 12> kMonths{
        "JAN", "FEB", "MAA", "APR", "MEI", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEC"};
    std::string month(piece.substr(2, 3));
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (month == kMonths[i]) {
            month = (i < 9 ? "0" : "") + std::to_string(i + 1);
        }
    }
    return std::string(piece.substr(0, 2)) + "-" + month + "-20" + std::string(piece.substr(5, 2));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::setSystemLogSink([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string label(reinterpret_cast<const char*>(data), size);
    RequestHelper::certificateLabel = label;
    const std::string date = RequestHelper::getDateOfCertificate();
    if (!platform::text::isValidUtf8(date) && platform::text::isValidUtf8(label)) {
        broken("a date that is not UTF-8 from a label that is");
    }
    if (isAscii(label) && date != expectedDate(label)) {
        broken("\"" + date + "\" instead of \"" + expectedDate(label) + "\"");
    }
    return 0;
}
