/*
 * Tests the UTF-8 and UTF-16 helpers of platform::text against one table of well-formed and
 * ill-formed UTF-8 sequences at the edges of each encoding length. isValidUtf8 and utf8Text must
 * agree on that table. utf16Length must equal the size that toUtf16 produces, and valid text must
 * round-trip through UTF-16 unchanged. Ill-formed input on either side becomes U+FFFD instead of
 * failing.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/core/Text.h"

using namespace std::string_view_literals;
namespace text = platform::text;

namespace {

// valid is the expected answer for both isValidUtf8 and utf8Text. The false rows cover overlong
// forms, surrogates, values past U+10FFFF, bad lead bytes and cut sequences.
struct Utf8Row {
    const char* name;
    std::string_view bytes;
    bool valid;
};

// The boundaries of Unicode's table 3-7 from both sides.
const Utf8Row kUtf8Rows[] = {
    {"empty", ""sv, true},
    {"ASCII", "abc"sv, true},
    {"zero byte", "a\0b"sv, true},
    {"U+0080, smallest two-byte", "\xc2\x80"sv, true},
    {"U+07FF, largest two-byte", "\xdf\xbf"sv, true},
    {"U+0800, smallest three-byte", "\xe0\xa0\x80"sv, true},
    {"U+D7FF, just below the surrogates", "\xed\x9f\xbf"sv, true},
    {"U+E000, just above the surrogates", "\xee\x80\x80"sv, true},
    {"U+FFFF", "\xef\xbf\xbf"sv, true},
    {"U+10000, smallest four-byte", "\xf0\x90\x80\x80"sv, true},
    {"U+10FFFF, largest code point", "\xf4\x8f\xbf\xbf"sv, true},
    {"Dutch text", "ge\xc3\xafnstalleerd"sv, true},

    {"overlong '/' in two bytes", "\xc0\xaf"sv, false},
    {"overlong U+007F in two bytes", "\xc1\xbf"sv, false},
    {"overlong U+07FF in three bytes", "\xe0\x9f\xbf"sv, false},
    {"overlong U+FFFF in four bytes", "\xf0\x8f\xbf\xbf"sv, false},
    {"surrogate U+D800", "\xed\xa0\x80"sv, false},
    {"surrogate U+DFFF", "\xed\xbf\xbf"sv, false},
    {"surrogate pair encoded as two characters", "\xed\xa0\xbd\xed\xb8\x80"sv, false},
    {"U+110000, past the largest", "\xf4\x90\x80\x80"sv, false},
    {"lead byte F5", "\xf5\x80\x80\x80"sv, false},
    {"byte FF", "\xff"sv, false},
    {"lone continuation byte", "a\x80"sv, false},
    {"two-byte sequence cut at the end", "a\xc3"sv, false},
    {"three-byte sequence cut at the end", "\xe2\x82"sv, false},
    {"four-byte sequence cut at the end", "\xf0\x9f\x98"sv, false},
    {"three-byte sequence cut in the middle",
     "\xe2\x82"
     "a"sv,
     false},
};

// When utf8Text accepts bytes it must return them unchanged. An ill-formed row yields no value,
// not text with replacement characters.
TEST(Utf8, ValidityFollowsTheWellFormedByteSequences) {
    for (const Utf8Row& row : kUtf8Rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::isValidUtf8(row.bytes), row.valid);
        const auto decoded = text::utf8Text(row.bytes);
        EXPECT_EQ(decoded.has_value(), row.valid);
        if (decoded) {
            EXPECT_EQ(*decoded, row.bytes);
        }
    }
}

// A code point up to U+FFFF takes one unit and a higher one takes two, whatever its UTF-8 length.
// The mixed row counts 1 + 2 + 1 + 1 = 5.
TEST(Utf16, LengthCountsCodeUnits) {
    const struct {
        const char* name;
        std::string_view utf8;
        std::size_t units;
    } rows[] = {
        {"empty", ""sv, 0},
        {"ASCII", "S04"sv, 3},
        {"two-byte letter", "\xc3\xaf"sv, 1},
        {"three-byte sign", "\xe2\x82\xac"sv, 1},
        {"astral character", "\xf0\x9f\x98\x80"sv, 2},
        {"largest code point", "\xf4\x8f\xbf\xbf"sv, 2},
        {"mixed", "a\xf0\x9f\x98\x80\xc3\xaf\xe2\x82\xac"sv, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Counting without converting must give the same number as the converted string's size.
        EXPECT_EQ(text::utf16Length(row.utf8), row.units);
        EXPECT_EQ(text::toUtf16(row.utf8).size(), row.units);
    }
}

// The service's 500-unit threshold must count an astral character twice.
TEST(Utf16, AstralCharactersReachALimitInHalfTheCharacters) {
    // 250 four-byte characters are 1000 UTF-8 bytes and 250 code points but 500 UTF-16 units, so
    // only a UTF-16 count lands exactly on the limit.
    std::string text;
    for (int i = 0; i < 250; ++i) text += "\xf0\x9f\x98\x80";
    EXPECT_EQ(text::utf16Length(text), 500u);
}

// Only valid rows are used, since ill-formed ones would come back with replacement characters
// instead of their original bytes.
TEST(Utf16, RoundTripsEveryValidRow) {
    for (const Utf8Row& row : kUtf8Rows) {
        if (!row.valid) continue;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::fromUtf16(text::toUtf16(row.bytes)), row.bytes);
    }
}

// The largest code point must give the highest value of each surrogate half, so no bit is lost
// when it is split.
TEST(Utf16, EncodesAstralCharactersAsSurrogatePairs) {
    EXPECT_EQ(text::toUtf16("\xf0\x9f\x98\x80"), u"\xd83d\xde00");
    EXPECT_EQ(text::toUtf16("\xf4\x8f\xbf\xbf"), u"\xdbff\xdfff");
    EXPECT_EQ(text::fromUtf16(u"\xd83d\xde00"), "\xf0\x9f\x98\x80");
}

// A cut sequence that is correct so far becomes one U+FFFD. Each byte that can start no valid
// sequence becomes its own U+FFFD, so the overlong row gives two and the surrogate row gives
// three.
TEST(Utf16, IllFormedUtf8BecomesOneReplacementPerSequence) {
    const struct {
        const char* name;
        std::string_view utf8;
        std::u16string_view utf16;
    } rows[] = {
        {"cut three-byte sequence before a letter",
         "\xe2\x82"
         "a"sv,
         u"\xfffd"
         "a"},
        {"overlong form, two bytes", "\xc0\xaf"sv, u"\xfffd\xfffd"},
        {"surrogate, three bytes", "\xed\xa0\x80"sv, u"\xfffd\xfffd\xfffd"},
        {"cut four-byte sequence at the end", "a\xf0\x9f\x98"sv, u"a\xfffd"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::toUtf16(row.utf8), row.utf16);
        // utf16Length must count replacements the same way, so a length check agrees with the text
        // actually produced.
        EXPECT_EQ(text::utf16Length(row.utf8), row.utf16.size());
    }
}

// An unpaired surrogate, or a low surrogate before a high one, becomes U+FFFD, which UTF-8 writes
// as three bytes. The letter after a lone high surrogate must be kept, not swallowed.
TEST(Utf16, LoneSurrogatesBecomeReplacementCharacters) {
    const struct {
        const char* name;
        std::u16string_view utf16;
        std::string_view utf8;
    } rows[] = {
        {"high surrogate alone", u"\xd800", "\xef\xbf\xbd"sv},
        {"low surrogate between letters",
         u"a\xdc00"
         "b",
         "a\xef\xbf\xbd"
         "b"sv},
        {"pair in the wrong order", u"\xdc00\xd800", "\xef\xbf\xbd\xef\xbf\xbd"sv},
        {"high surrogate before a letter",
         u"\xd800"
         "a",
         "\xef\xbf\xbd"
         "a"sv},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::fromUtf16(row.utf16), row.utf8);
    }
}

}  // namespace
