#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/SystemLog.h"
#include "platform/core/Text.h"
#include "service/RequestHelper.h"

namespace {

// The Dutch month abbreviations that labels carry, matched exactly.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kMonths{{
    {"JAN", "01"},
    {"FEB", "02"},
    {"MAA", "03"},
    {"APR", "04"},
    {"MEI", "05"},
    {"JUN", "06"},
    {"JUL", "07"},
    {"AUG", "08"},
    {"SEP", "09"},
    {"OKT", "10"},
    {"NOV", "11"},
    {"DEC", "12"},
}};

std::string monthNumber(const std::string& letters) {
    for (const auto& [abbreviation, number] : kMonths) {
        if (letters == abbreviation) return std::string(number);
    }
    return letters;
}

}  // namespace

std::string RequestHelper::getDateOfCertificate() {
    if (!certificateLabel) return {};
    // The date sits between the label's last two hyphens: DDMMMYY.
    const std::vector<std::string> pieces = platform::text::split(*certificateLabel, "-");
    if (pieces.size() < 3) return {};
    // Positions count UTF-16 code units. A cut through a surrogate pair leaves
    // a lone half, which fromUtf16 turns into U+FFFD: the date then shows the
    // replacement character instead of a broken byte sequence.
    const std::u16string piece = platform::text::toUtf16(pieces[pieces.size() - 2]);
    if (piece.size() < 7) return {};
    const std::string day = platform::text::fromUtf16(piece.substr(0, 2));
    const std::string month = monthNumber(platform::text::fromUtf16(piece.substr(2, 3)));
    const std::string year = platform::text::fromUtf16(piece.substr(5, 2));

    std::string date = day + "-" + month + "-20" + year;
    platform::systemLog("Date valid: " + date);
    return date;
}
