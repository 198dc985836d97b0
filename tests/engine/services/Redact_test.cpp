// Webhook tokens stay out of every text the game logs or shows, wherever in the text the URL
// sits: on its own, nested in the query or fragment of another URL, escaped once or more, or
// written inside a JSON text.
#include <gtest/gtest.h>

#include <string>

#include "engine/services/Redact.h"

namespace kemora {
namespace {

// Mixes upper and lower case, digits, '-' and '_', so a match that stops early at one of these
// would leave a tail of the token in the output. The row with encoded letters relies on the first
// two characters being "Ab", as %41%62 decodes to them; change both together.
const std::string kToken = "Ab-9_cdEFghIJklMNopQRstUVwxYZ0123456789abcdefghijklmnopqrstuvwxyzAB";  // 68 characters
const std::string kId = "1234567890123456789";
// Must stay below kToken and kId: namespace-scope strings in one source file are constructed in
// order of definition, and this one is joined from the other two.
const std::string kHook = "https://discord.com/api/webhooks/" + kId + "/" + kToken;

TEST(RedactText, HidesAWebhookTokenWhereverTheUrlSits) {
    // The name only labels failures; in and out are compared as whole strings, so text lost or
    // altered around the token fails too.
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Only the token becomes "…"; the id and the separators keep the escaping they came with. In
    // the twice-encoded row %252F decodes to %2F and then to a slash, yet the output still holds
    // %252F. A token or secret value ends at its delimiter, so &b=2 and %26lang%3Dvi survive. The
    // rows marked kept must come back unchanged, malformed escapes such as %zz included.
    const Case cases[] = {
        {"on its own", kHook, "https://discord.com/api/webhooks/" + kId + "/…"},
        {"in a sentence", "post to " + kHook + " failed: 404",
         "post to https://discord.com/api/webhooks/" + kId + "/… failed: 404"},
        {"after ?next=", "https://example.com/login?next=" + kHook,
         "https://example.com/login?next=https://discord.com/api/webhooks/" + kId + "/…"},
        {"after &", "https://example.com/r?a=1&next=" + kHook + "&b=2",
         "https://example.com/r?a=1&next=https://discord.com/api/webhooks/" + kId + "/…&b=2"},
        {"after #", "https://example.com/page#" + kHook, "https://example.com/page#https://discord.com/api/webhooks/" + kId + "/…"},
        {"after #name=", "https://example.com/page#go=" + kHook,
         "https://example.com/page#go=https://discord.com/api/webhooks/" + kId + "/…"},
        {"percent-encoded", "https://example.com/r?next=https%3A%2F%2Fdiscord.com%2Fapi%2Fwebhooks%2F" + kId + "%2F" + kToken,
         "https://example.com/r?next=https%3A%2F%2Fdiscord.com%2Fapi%2Fwebhooks%2F" + kId + "%2F…"},
        {"percent-encoded, lower case", "x?u=https%3a%2f%2fdiscord.com%2fAPI%2fWebhooks%2f" + kId + "%2f" + kToken,
         "x?u=https%3a%2f%2fdiscord.com%2fAPI%2fWebhooks%2f" + kId + "%2f…"},
        {"encoded twice", "a?u=https%253A%252F%252Fdiscord.com%252Fapi%252Fwebhooks%252F" + kId + "%252F" + kToken,
         "a?u=https%253A%252F%252Fdiscord.com%252Fapi%252Fwebhooks%252F" + kId + "%252F…"},
        {"letters of the token encoded", "https://discord.com/api/webhooks/" + kId + "/%41%62" + kToken.substr(2),
         "https://discord.com/api/webhooks/" + kId + "/…"},
        {"inside JSON", "{\"url\":\"https:\\/\\/discord.com\\/api\\/webhooks\\/" + kId + "\\/" + kToken + "\"}",
         "{\"url\":\"https:\\/\\/discord.com\\/api\\/webhooks\\/" + kId + "\\/…\"}"},
        {"nested twice", "https://a.test/?r=https://b.test/?next=" + kHook,
         "https://a.test/?r=https://b.test/?next=https://discord.com/api/webhooks/" + kId + "/…"},
        {"api version, nested", "https://a.test/?r=https://discord.com/api/v10/webhooks/" + kId + "/" + kToken,
         "https://a.test/?r=https://discord.com/api/v10/webhooks/" + kId + "/…"},
        {"two in one text", kHook + " and " + kHook,
         "https://discord.com/api/webhooks/" + kId + "/… and https://discord.com/api/webhooks/" + kId + "/…"},
        {"a secret parameter inside an encoded URL", "x?next=https%3A%2F%2Fa.test%2Fcb%3Ftoken%3Dsecret123%26lang%3Dvi",
         "x?next=https%3A%2F%2Fa.test%2Fcb%3Ftoken%3D…%26lang%3Dvi"},
        {"no token: kept", "https://x.test/api/webhooks/9", "https://x.test/api/webhooks/9"},
        {"a plain query: kept", "https://x.test/r?next=https://y.test/page&lang=vi", "https://x.test/r?next=https://y.test/page&lang=vi"},
        {"a stray percent: kept", "100% sure %zz %2", "100% sure %zz %2"},
        {"Vietnamese: kept", "Gửi báo cáo thất bại: hết thời gian", "Gửi báo cáo thất bại: hết thời gian"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Redact::Text(c.in);
        EXPECT_EQ(out, c.out);
        // Searches without the first two characters because one row escapes them: the full token
        // is absent from that input, so looking for it would pass even if nothing were hidden.
        EXPECT_EQ(out.find(kToken.substr(2)), std::string::npos);
        EXPECT_EQ(Redact::ByShape(c.in), c.out) << "the shape rules alone hide it too";
    }
}

TEST(RedactText, ARegisteredUrlIsShownAsItsSettingNameWhereverItSits) {
    // The id differs from kId, so this registration, which the test does not undo, is for another
    // URL than kHook.
    const std::string url = "https://discord.com/api/webhooks/987654321/" + kToken;
    Redact::RegisterSecretUrl(url, "webhooks.test.nested");
    // The whole URL gives way to the setting name and the host, id included, while the trailing #x
    // stays.
    EXPECT_EQ(Redact::Text("https://a.test/?next=" + url + "#x"), "https://a.test/?next=webhooks.test.nested @ discord.com#x");
    EXPECT_EQ(Redact::Text("in fragment: https://a.test/#" + url), "in fragment: https://a.test/#webhooks.test.nested @ discord.com");
}

}  // namespace
}  // namespace kemora
