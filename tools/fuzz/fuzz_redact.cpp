// Redact::Text on any text, and on any text with a webhook URL put into it (on its own, after
// "?next=", "&", "#", escaped once or twice, or inside JSON): the token never comes out, and a
// text without any URL-ish character comes out unchanged.
#include <cctype>
#include <string>

#include "engine/services/Redact.h"
#include "tools/fuzz/FuzzCommon.h"

namespace {

const std::string kToken = "Qz7-xW_pLm4nRt8vYb2cDf6gHj0kSa9eUo3iPq5wEr1tYu7iOp-aSd_fGh2jKl4zXc";

std::string PercentEncode(const std::string& s, bool twice) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += twice ? "%25" : "%";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Every escaping the scrubber reads through undone, so a token hidden only by escaping is found.
std::string Unescaped(std::string s) {
    for (int round = 0; round < 3; ++round) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
            if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '/') {
                out += '/';
                ++i;
            } else {
                out += s[i];
            }
        }
        s = out;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    const std::string text = fuzz::Text(data, size);
    const std::string plain = Redact::Text(text);
    if (text.find_first_of("/?&#;:%\\") == std::string::npos) fuzz::Require(plain == text);
    if (size < 2 || Unescaped(text).find(kToken) != std::string::npos) return 0;

    // The first two bytes choose where and how the URL goes in.
    const std::string rest = text.substr(2);
    const size_t at = data[0] % (rest.size() + 1);
    const int how = data[1] % 7;
    const std::string hook = "https://discord.com/api/webhooks/1234567890123456789/" + kToken;
    std::string put;
    switch (how) {
        case 0: put = hook; break;
        case 1: put = " https://example.com/?next=" + hook; break;
        case 2: put = " https://example.com/?a=1&b=" + hook; break;
        case 3: put = " https://example.com/page#" + hook; break;
        case 4: put = " https://example.com/?next=" + PercentEncode(hook, false); break;
        case 5: put = " https://example.com/?next=" + PercentEncode(hook, true); break;
        default: {
            std::string json;
            for (char c : hook) json += c == '/' ? std::string("\\/") : std::string(1, c);
            put = " \"" + json + "\"";
        }
    }
    const std::string mixed = rest.substr(0, at) + put + rest.substr(at);
    const std::string out = Redact::Text(mixed);
    fuzz::Require(Unescaped(out).find(kToken) == std::string::npos);
    return 0;
}
