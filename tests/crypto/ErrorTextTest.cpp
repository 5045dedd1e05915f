/*
 * Tests platform::ErrorText, which frames a report as an operation line, indented value and
 * message lines, nested reports and a closing -- line, every line ending in CR LF. Line breaks
 * inside values and messages are flattened, so they cannot forge a frame line. openSslErrors moves
 * OpenSSL's queued errors into the report and leaves the queue empty.
 */
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include "platform/crypto/ErrorText.h"

namespace {

using platform::ErrorText;

// Lines appear in call order. A nested report keeps its own frame and is indented two spaces
// further.
TEST(ErrorText, FramesNestedContextsWithCrLfLinesAndTwoSpaceIndents) {
    ErrorText inner("verify");
    inner.value("depth", "0").message("certificate signature failure");
    ErrorText outer("buildChain");
    outer.value("subject", "/CN=Jansen").nested(inner).message("the chain cannot be built");

    EXPECT_EQ(outer.str(),
              "buildChain:\r\n"
              "  subject: /CN=Jansen\r\n"
              "  verify:\r\n"
              "    depth: 0\r\n"
              "    certificate signature failure\r\n"
              "  --verify\r\n"
              "  the chain cannot be built\r\n"
              "--buildChain\r\n");
}

// Each CR and each LF becomes one space, so CR LF gives two spaces and LF one, and the --load
// inside the value stays inside its line.
TEST(ErrorText, LineBreaksInsideAValueCannotStartALineOfTheirOwn) {
    ErrorText error("load");
    error.value("text", "a\r\n--load\r\nb").message("x\ny");
    EXPECT_EQ(error.str(), "load:\r\n  text: a  --load  b\r\n  x y\r\n--load\r\n");
}

TEST(ErrorText, DrainsOpenSslsQueueIntoMessageLines) {
    // Starts from an empty queue, so the queued error that is checked comes only from this parse.
    ERR_clear_error();
    // These four bytes must make d2i_X509 fail and queue an error; the ASSERT lines check both.
    const unsigned char garbage[] = {0x30, 0x03, 0x02, 0x01};
    const unsigned char* in = garbage;
    ASSERT_EQ(d2i_X509(nullptr, &in, sizeof garbage), nullptr);
    ASSERT_NE(ERR_peek_error(), 0UL) << "the failed parse queued no error to drain";

    ErrorText error("loadFromBase64");
    error.openSslErrors();
    const std::string text = error.str();

    EXPECT_NE(text.find("\r\n  error:"), std::string::npos) << text;
    EXPECT_EQ(ERR_peek_error(), 0UL) << "the queue was left for a later call to report";
}

}  // namespace
