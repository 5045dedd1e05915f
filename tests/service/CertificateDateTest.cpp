#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "service/RequestHelper.h"
#include "tests/service/ServiceObservers.h"

namespace {

struct LabelCase {
    std::optional<std::string> label;
    std::string expected;
};

TEST(CertificateDate, ReadsDayMonthAndYearBetweenTheLastTwoHyphens) {
    const LabelCase cases[] = {
        {"A-15MEI26-B", "15-05-2026"},
        {"-15MEI26-", "15-05-2026"},
        {"X-Y-01OKT30-Z", "01-10-2030"},
        {"12345678901234-31DEC27-0A1F", "31-12-2027"},
        {"A-01JAN26-B", "01-01-2026"},
        {"A-01MAA26-B", "01-03-2026"},
        // Month letters outside the table stay as they are.
        {"A-15mei26-B", "15-mei-2026"},
        {"A-07XYZ25-B", "07-XYZ-2025"},
        {"A-15MÄI26-B", "15-MÄI-2026"},
        // Only positions count; day and year are not checked for digits.
        {"A-15MEI2026-B", "15-05-2020"},
        {"A-ABMEICD-B", "AB-05-20CD"},
        // U+1F600 takes two UTF-16 code units; the day's cut runs through it
        // and each half becomes U+FFFD rather than a broken byte sequence.
        {"A-1\U0001F600MEI26-B", "1\uFFFD-\uFFFDME-20I2"},
        // Too short, too few pieces, nothing at all.
        {"A-15MEI2-B", ""},
        {"15MEI26-B", ""},
        {"A-B-15MEI26", ""},
        {"A--B", ""},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const LabelCase& c : cases) {
        service_testing::SystemLogRecorder log;
        RequestHelper::certificateLabel = c.label;
        const std::string label = c.label.value_or("(absent)");
        EXPECT_EQ(RequestHelper::getDateOfCertificate(), c.expected) << label;
        // A date found is logged; a label without one logs nothing.
        const std::vector<std::string> expectedLog =
            c.expected.empty() ? std::vector<std::string>{}
                               : std::vector<std::string>{"Date valid: " + c.expected};
        EXPECT_EQ(log.lines(), expectedLog) << label;
        EXPECT_EQ(RequestHelper::certificateLabel, c.label) << label << ": the label is only read";
    }
}

}  // namespace
