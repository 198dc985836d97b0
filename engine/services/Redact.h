// Keeping credentials out of log lines and error texts, for every HTTP backend.
//
// A URL that comes from the services settings is a credential as a whole (webhook tokens sit in
// its path, signatures in its query, passwords before its host): it is registered here under the
// settings member it came from and is only ever shown as "member @ host", e.g.
// "webhooks.mobile.newUser @ discord.com". Any other text is scrubbed by URL shape: webhook
// tokens (any API version, any letter case), user:password@, Slack-style /services/ paths and the
// values of query or fragment parameters whose names mention a token, key, secret, signature,
// password or credential. The shapes are found anywhere in a text: a URL nested in the query or
// fragment of another, percent-escaped (once or more) or written inside JSON ("\/") is read
// through its escaping.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kemora {

namespace Redact {

// Remembers that `url` is the value of settings member `member`.
void RegisterSecretUrl(const std::string& url, const std::string& member);
// "member @ host" for a registered URL; otherwise the URL scrubbed by shape.
std::string Endpoint(std::string_view url);
// Any text (an error message, a log line): every registered URL, and every part of one that
// could carry a secret, becomes "member @ host"; what remains is scrubbed by URL shape.
std::string Text(std::string_view text);
// Only the shape rules (what HttpClient::RedactUrl always did, and more).
std::string ByShape(std::string_view text);
// The host of a URL ("discord.com"), without user info or port; empty when there is none.
std::string Host(std::string_view url);

}  // namespace Redact

// A cap on the bytes an answer may bring; a transport appends through it and stops the transfer
// as soon as Append says no.
struct BodyLimit {
    static constexpr std::size_t kDefault = 1u << 20;  // remote configuration and most answers
    static constexpr std::size_t kWebhookReply = 8u << 10;

    std::size_t max = kDefault;
    bool exceeded = false;

    // Appends when the body stays within the cap; false (and exceeded) otherwise.
    bool Append(std::string& body, const char* data, std::size_t size) {
        if (size > max || body.size() > max - size) {
            exceeded = true;
            return false;
        }
        body.append(data, size);
        return true;
    }
    std::string Describe() const {
        return "answer larger than " + std::to_string(max) + " bytes; transfer stopped";
    }
};

}  // namespace kemora
