/*
 * Checks RequestHelper::responseToCert on a table of replies. A Base64Certificate pair wins over a
 * Foutbericht pair. The text between the tags is kept verbatim, whatever its length. Case matters.
 * A stray closing tag before the opening tag is skipped, and only the first closing tag counts. An
 * unclosed tag, a second opening tag before the close, no tags, an empty reply and no reply at all
 * each give an empty string.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "service/RequestHelper.h"

namespace {

struct ReplyCase {
    const char* name;
    // std::nullopt stands for a reply with no text at all, as opposed to an empty one.
    std::optional<std::string> reply;
    std::string expected;
};

TEST(ResponseToCert, TakesTheTextBetweenTheFirstPairOfTags) {
    const std::string longMessage(600, 'x');
    const ReplyCase cases[] = {
        {"certificate in a document",
         "<?xml version=\"1.0\"?><Antwoord><Base64Certificate>MIIB+/==</Base64Certificate>"
         "</Antwoord>",
         "MIIB+/=="},
        {"line breaks, blanks and references stay",
         "<Base64Certificate>\n MIIB&#13;\nAA \n</Base64Certificate>", "\n MIIB&#13;\nAA \n"},
        {"both pairs: the certificate wins",
         "<Foutbericht>S04 fout</Foutbericht><Base64Certificate>CERT</Base64Certificate>", "CERT"},
        {"error message alone", "<Foutbericht>S04 Onbekende gebruiker</Foutbericht>",
         "S04 Onbekende gebruiker"},
        {"a long error message is passed on like a certificate",
         "<Foutbericht>" + longMessage + "</Foutbericht>", longMessage},
        {"certificate tag without its closing tag hides the message",
         "<Base64Certificate>CERT<Foutbericht>fout</Foutbericht>", ""},
        {"closing tag right after the opening tag", "<Base64Certificate></Base64Certificate>", ""},
        {"a second opening tag before the closing tag",
         "<Base64Certificate>ONE<Base64Certificate>TWO</Base64Certificate>", ""},
        {"a second error opening tag before the closing tag",
         "<Foutbericht>een<Foutbericht>twee</Foutbericht>", ""},
        {"a closing tag before the opening tag is skipped",
         "</Base64Certificate>old<Base64Certificate>new</Base64Certificate>", "new"},
        {"only the first closing tag counts", "<Foutbericht>a</Foutbericht>b</Foutbericht>", "a"},
        {"tags are matched with their case", "<base64certificate>CERT</base64certificate>", ""},
        {"no tags at all", "Internal error", ""},
        {"empty reply", "", ""},
        {"no reply text", std::nullopt, ""},
    };
    for (const ReplyCase& c : cases) {
        // Streaming the case name tells which row failed, since the loop keeps going after a
        // mismatch.
        EXPECT_EQ(RequestHelper::responseToCert(c.reply), c.expected) << c.name;
    }
}

}  // namespace
