#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers for UTF-8 std::string text. Lengths and positions that the
// service compares are counted in UTF-16 code units, as the platform strings
// it was designed around count them.
namespace platform::text {

// Standard Base64 (RFC 4648 alphabet, "=" fill, no line breaks).
std::string base64Encode(std::string_view bytes);
// Strict decoding: nullopt for anything but canonical Base64 text
// (no blanks or line breaks, correct fill).
std::optional<std::string> base64Decode(std::string_view text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF,
// no truncated sequence.
bool isValidUtf8(std::string_view bytes);
// The bytes as text, or nullopt when they are not valid UTF-8.
std::optional<std::string> utf8Text(std::string_view bytes);

// Length of valid UTF-8 text in UTF-16 code units: one per character of the
// Basic Multilingual Plane, two for any other. Always equals
// toUtf16(utf8).size().
std::size_t utf16Length(std::string_view utf8);
// Each ill-formed sequence (its longest valid start, or one byte) becomes one
// U+FFFD.
std::u16string toUtf16(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view utf16);

// Splits at every occurrence of `separator`, keeping empty pieces: "a--b" at
// "-" gives "a", "", "b"; a text without the separator is one piece, and so
// is any text split at the empty separator. The empty text gives one empty
// piece.
std::vector<std::string> split(std::string_view text, std::string_view separator);
// Replaces every occurrence, left to right, without rescanning replaced text.
// An empty `from` replaces nothing.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// Every text contains the empty part.
bool contains(std::string_view text, std::string_view part);

// application/x-www-form-urlencoded value encoding: every byte outside
// A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex).
std::string formUrlEncode(std::string_view value);

}  // namespace platform::text
