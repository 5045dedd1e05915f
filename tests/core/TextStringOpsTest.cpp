/*
 * Pins down the edge cases of split, replaceAll, contains and formUrlEncode with table rows. Empty
 * pieces are kept, and an empty separator or pattern leaves the text whole. Matches are taken left
 * to right without overlap, and inserted text is not scanned again. Matching is case-sensitive.
 * Form encoding escapes every byte outside letters, digits and -._~ as upper-case percent hex.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Text.h"

namespace text = platform::text;

namespace {

using Pieces = std::vector<std::string>;

// n separators always give n + 1 pieces, so "a--b" gives three pieces and an empty text gives one
// empty piece. For "aaa" cut at "aa", the first match takes bytes 0–1 and leaves "a", giving {"",
// "a"}.
TEST(Split, KeepsEmptyPieces) {
    const struct {
        const char* name;
        std::string_view text;
        std::string_view separator;
        Pieces pieces;
    } rows[] = {
        {"hyphens side by side", "a--b", "-", {"a", "", "b"}},
        {"hyphens at both ends", "-15MEI26-", "-", {"", "15MEI26", ""}},
        {"separator alone", "-", "-", {"", ""}},
        {"no separator", "abc", "-", {"abc"}},
        {"empty text", "", "-", {""}},
        {"empty separator", "a-b", "", {"a-b"}},
        {"separator longer than the text", "a", "abc", {"a"}},
        {"tag as separator", "x<T>y<T>", "<T>", {"x", "y", ""}},
        {"overlapping occurrences cut left to right", "aaa", "aa", {"", "a"}},
        {"clipboard pair",
         "12345678901234|AB-CDEF-GHIJ-KLMNOP",
         "|",
         {"12345678901234", "AB-CDEF-GHIJ-KLMNOP"}},
        {"non-ASCII text", "\xc3\xaf-\xc3\xaf", "-", {"\xc3\xaf", "\xc3\xaf"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text::split(row.text, row.separator), row.pieces) << row.name;
    }
}

// The scan resumes after the inserted text: "ab" with a→ba becomes "bab" instead of looping. For
// "aaa" with aa→b, one match at 0 leaves "a", so the result is "ba".
TEST(ReplaceAll, ReplacesEveryOccurrenceWithoutRescanning) {
    const struct {
        const char* name;
        std::string_view text, from, to, result;
    } rows[] = {
        {"line ends removed", "AB\r\nCD\r\n", "\r\n", "", "ABCD"},
        {"plus encoded", "a+b+", "+", "%2B", "a%2Bb%2B"},
        {"replacement holds the pattern", "++", "+", "+%2B", "+%2B+%2B"},
        {"replacement makes a new occurrence", "ab", "a", "ba", "bab"},
        {"overlapping occurrences left to right", "aaa", "aa", "b", "ba"},
        {"no occurrence", "abc", "x", "y", "abc"},
        {"empty pattern", "abc", "", "x", "abc"},
        {"empty text", "", "a", "b", ""},
        {"LF alone untouched by CR LF", "A\nB", "\r\n", "", "A\nB"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text::replaceAll(row.text, row.from, row.to), row.result) << row.name;
    }
}

// Matching is case-sensitive, a part longer than the text is never found, and the empty part is
// found in every text.
TEST(Contains, FindsAPartAnywhere) {
    EXPECT_TRUE(text::contains("Fout (S04) bij", "S04"));
    EXPECT_TRUE(text::contains("S04", "S04"));
    EXPECT_FALSE(text::contains("s04", "S04"));
    EXPECT_FALSE(text::contains("S0", "S04"));
    EXPECT_TRUE(text::contains("abc", ""));
}

// Only A–Z, a–z, 0–9 and -._~ pass unchanged. Every other byte becomes % and two upper-case hex
// digits, including the blank (as %20, not +) and each byte of a multi-byte letter.
TEST(FormUrlEncode, EncodesEverythingButTheUnreservedCharacters) {
    const struct {
        const char* name;
        std::string_view value, encoded;
    } rows[] = {
        {"unreserved", "AZaz09-._~", "AZaz09-._~"},
        {"form delimiters", "a&b=c", "a%26b%3Dc"},
        {"Base64 letters", "+/=", "%2B%2F%3D"},
        {"blank", "a b", "a%20b"},
        {"percent sign", "%2B", "%252B"},
        {"two-byte letter, upper-case hex", "\xc3\xaf", "%C3%AF"},
        {"control and high bytes", std::string_view("\0\x1f\xff", 3), "%00%1F%FF"},
        {"empty", "", ""},
    };
    // % itself is escaped, so encoding twice shows: %2B becomes %252B. The control-byte row gives
    // its length as 3, because a literal that starts with a zero byte would otherwise be empty.
    for (const auto& row : rows) {
        EXPECT_EQ(text::formUrlEncode(row.value), row.encoded) << row.name;
    }
}

}  // namespace
