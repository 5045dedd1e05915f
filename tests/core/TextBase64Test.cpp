/*
 * Tests the Base64 codec in platform::text. Fixed vectors must encode and decode both ways. Random
 * byte strings of every length from 0 to 64 must round-trip, with an encoded length that is a
 * multiple of four. base64Decode must return an empty optional for any text that is not in
 * canonical, padded, standard-alphabet form.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "platform/core/Text.h"

using namespace std::string_view_literals;
namespace text = platform::text;

namespace {

struct Base64Row {
    const char* name;
    // A string_view from an sv literal keeps embedded zero bytes in its length, so the zero-bytes
    // row is four bytes long; a plain char pointer would stop at the first zero byte.
    std::string_view bytes;
    std::string_view base64;
};

// RFC 4648 section 10, plus bytes that need the two last letters of the
// alphabet and bytes outside ASCII.
const Base64Row kVectors[] = {
    {"empty", ""sv, ""sv},
    {"f", "f"sv, "Zg=="sv},
    {"fo", "fo"sv, "Zm8="sv},
    {"foo", "foo"sv, "Zm9v"sv},
    {"foob", "foob"sv, "Zm9vYg=="sv},
    {"fooba", "fooba"sv, "Zm9vYmE="sv},
    {"foobar", "foobar"sv, "Zm9vYmFy"sv},
    {"plus and slash", "\xfb\xff\xbf"sv, "+/+/"sv},
    {"zero bytes", "\0\0\0\0"sv, "AAAAAA=="sv},
    {"address", "https://h.example/a"sv, "aHR0cHM6Ly9oLmV4YW1wbGUvYQ=="sv},
};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    for (const Base64Row& row : kVectors) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::base64Encode(row.bytes), row.base64);
        const auto decoded = text::base64Decode(row.base64);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, row.bytes);
    }
}

// Every length modulo 3 and every byte value, so that an error in the fill or
// in the last group's bit shuffling cannot hide.
TEST(Base64, RoundTripsArbitraryBytesOfEveryLength) {
    // The fixed seed makes a failing length produce the same bytes on every run.
    std::mt19937 random(4648);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t length = 0; length <= 64; ++length) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(byte(random));
        SCOPED_TRACE(length);
        const std::string encoded = text::base64Encode(bytes);
        // Padding must complete the last group: 64 bytes are 21 full groups plus one byte, so they
        // encode to 22 groups of four, 88 characters.
        EXPECT_EQ(encoded.size() % 4, 0u);
        // An optional compares equal to a string only when it holds a value equal to it, so a
        // refused decode also fails this check.
        EXPECT_EQ(text::base64Decode(encoded), bytes);
    }
}

// Each row differs from the canonical text in one way; decode must refuse it rather than skip or
// repair the odd part.
TEST(Base64, RejectsAnythingButCanonicalText) {
    const struct {
        const char* name;
        std::string_view text;
    } rows[] = {
        {"fill missing", "Zg"sv},
        {"fill short", "Zg="sv},
        {"fill too long", "Zg==="sv},
        {"three fill characters", "Zm9vY==="sv},
        {"fill only", "===="sv},
        {"fill inside the text", "Zg==Zg=="sv},
        {"fill between letters", "Zm=v"sv},
        {"left-over bits set under two fill characters", "Zh=="sv},
        {"left-over bits set under one fill character", "Zm9="sv},
        {"blank", "Zm9v Zg=="sv},
        {"line break", "Zm9v\r\nYmFy"sv},
        {"trailing line break", "Zm9v\n"sv},
        {"URL-safe alphabet", "-_-_"sv},
        {"byte outside ASCII", "Zm9\xc3\xa9"sv},
        {"zero byte", "Zm9\0"sv},
    };
    // The zero-byte row is four characters long because its sv literal keeps the embedded zero
    // byte.
    for (const auto& row : rows) {
        EXPECT_FALSE(text::base64Decode(row.text).has_value()) << row.name;
    }
}

}  // namespace
