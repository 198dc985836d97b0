// The registry of settings URLs and the shape rules.
#include "engine/services/Redact.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

namespace kemora {
namespace {

// ByShape copies this marker through unchanged: in the default C locale none of its bytes is a
// segment character, so text that Text has already cut is not marked a second time.
constexpr std::string_view kHidden = "…";

// A function-local static is built on first use, so a URL can be registered even while other
// globals are still being set up. The mutex is not recursive: code that holds it must not call
// RegisterSecretUrl, Endpoint or Text.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
// Maps a full URL to its member label. The transparent comparator lets Endpoint look up a
// string_view without building a string. Nothing erases entries, so a URL replaced in the settings
// stays hidden afterwards.
std::map<std::string, std::string, std::less<>>& Registry() {
    static std::map<std::string, std::string, std::less<>> urls;
    return urls;
}

// Works byte by byte and keeps the length, so an offset found in the lowered copy also holds in
// the original. The unsigned char parameter matters because tolower is undefined for negative
// values.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsUrlEnd(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '<' ||
           c == '>' || c == ')' || c == ']';
}

// '%' belongs to the set so a percent-encoded token stays one run; '/' does not, which lets
// ByShape tell the id segment from the token after it.
bool IsSegmentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
           c == '~' || c == '%' || c == '+' || c == '=';
}

// Matches substrings, so "access_token" and "apiKey" count, and so does "author" through "auth".
// The words must stay lower case because they are compared with a lowered name.
bool NameIsSecret(std::string_view name) {
    const std::string lower = Lower(name);
    for (const char* word : {"token", "key", "secret", "sig", "password", "passwd", "credential", "auth"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

// Length of a webhook path prefix at text[i]: "/api/webhooks/" or "/api/v10/webhooks/" in any
// letter case; 0 when there is none.
std::size_t WebhookPrefix(std::string_view text, std::size_t i) {
    // The window keeps the lowering cheap when a long text has many slashes. It fits a version of
    // up to 16 digits (6 + 16 + 10 = 32).
    const std::string head = Lower(text.substr(i, 32));
    if (head.starts_with("/api/webhooks/")) return 14;
    if (head.starts_with("/api/v")) {
        std::size_t j = 6;
        while (j < head.size() && std::isdigit(static_cast<unsigned char>(head[j]))) ++j;
        // At least one digit is required. For "/api/v10/webhooks/" j stops at 8, and the 10
        // characters of "/webhooks/" make the result 18.
        if (j > 6 && head.substr(j).starts_with("/webhooks/")) return j + 10;
    }
    return 0;
}

// The parts of a URL that can carry a secret: user info, the whole path with query and
// fragment, and every longer path segment and parameter value on its own.
std::vector<std::string> SecretParts(std::string_view url) {
    std::vector<std::string> parts;
    const std::size_t scheme = url.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t pathAt = url.find_first_of("/?#", start);
    const std::string_view authority = url.substr(start, pathAt == std::string_view::npos ? url.npos : pathAt - start);
    // The last '@' ends the user info, so "u:p@ss@host" yields "u:p@ss"; Host splits at the same
    // place.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        parts.emplace_back(authority.substr(0, at));
    if (pathAt != std::string_view::npos) {
        const std::string_view rest = url.substr(pathAt);
        // A bare "/" is left out, since replacing it would wipe every slash from the text.
        if (rest.size() > 1) parts.emplace_back(rest);
        std::size_t i = 0;
        while (i < rest.size()) {
            const std::size_t j = rest.find_first_of("/?#&=;", i);
            const std::string_view piece = rest.substr(i, j == std::string_view::npos ? rest.npos : j - i);
            // Short pieces such as "api" or "webhooks" stay out because they would also match
            // ordinary words.
            if (piece.size() >= 12) parts.emplace_back(piece);  // ids, tokens, signatures
            if (j == std::string_view::npos) break;
            i = j + 1;
        }
    }
    // Longer pieces first, so a part never leaves a piece of itself behind.
    std::sort(parts.begin(), parts.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return parts;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    // An empty pattern is found at every position, so the loop below would never end.
    if (what.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

namespace Redact {

void RegisterSecretUrl(const std::string& url, const std::string& member) {
    // Unset settings arrive as empty strings; an entry for one would make Endpoint("") report that
    // member.
    if (url.empty()) return;
    std::lock_guard lock(RegistryMutex());
    // Registering the same URL again replaces its label, so the latest member name is the one
    // shown.
    Registry()[url] = member;
}

// Takes no lock, which lets Endpoint call it while holding the registry mutex.
std::string Host(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    // The path is cut off before the search for '@', so an '@' in a path or query is not mistaken
    // for the end of user info.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    // An IPv6 host keeps its brackets: "[::1]:8080" gives "[::1]". Without a closing bracket npos
    // + 1 wraps to 0 and the result is empty.
    if (!rest.empty() && rest.front() == '[') return std::string(rest.substr(0, rest.find(']') + 1));
    return std::string(rest.substr(0, rest.find(':')));
}

std::string Endpoint(std::string_view url) {
    {
        std::lock_guard lock(RegistryMutex());
        // Needs an exact match; a registered URL with anything appended falls through to the shape
        // rules.
        if (auto it = Registry().find(url); it != Registry().end()) return it->second + " @ " + Host(url);
    }
    return ByShape(url);
}

std::string Text(std::string_view text) {
    std::string out(text);
    std::vector<std::pair<std::string, std::string>> registered;
    {
        std::lock_guard lock(RegistryMutex());
        // Copied under the lock so that the slow replacing runs without it.
        registered.assign(Registry().begin(), Registry().end());
    }
    // Whole URLs first (longest first), then the parts of each that could carry its secret.
    std::sort(registered.begin(), registered.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Whole URLs become numbered placeholders first, so the labels put back at the end are not
    // touched by the scrubbing in between.
    for (std::size_t n = 0; n < registered.size(); ++n)
        ReplaceAll(out, registered[n].first, "\x01" + std::to_string(n) + "\x01");
    for (const auto& [url, member] : registered)
        for (const std::string& part : SecretParts(url)) ReplaceAll(out, part, kHidden);
    out = ByShape(out);
    for (std::size_t n = 0; n < registered.size(); ++n)
        ReplaceAll(out, "\x01" + std::to_string(n) + "\x01",
                   registered[n].second + " @ " + Host(registered[n].first));
    return out;
}

std::string ByShape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '/') {
            if (const std::size_t hook = WebhookPrefix(text, i)) {
                // Copied from the text itself, so the original letter case survives.
                out += text.substr(i, hook);
                i += hook;
                // Keep the id segment, hide the next one (the token).
                while (i < text.size() && IsSegmentChar(text[i])) out += text[i++];
                if (i < text.size() && text[i] == '/') {
                    out += text[i++];
                    const std::size_t start = i;
                    while (i < text.size() && IsSegmentChar(text[i])) ++i;
                    if (i > start) out += kHidden;
                }
                // Whatever follows the token, such as a query, goes through the ordinary rules.
                continue;
            }
            if (Lower(text.substr(i, 10)) == "/services/") {
                // Slack-style hooks: /services/<team>/<bot>/<token>, all of it a credential.
                out += text.substr(i, 10);
                i += 10;
                // The run includes slashes, so all the segments collapse into one marker.
                const std::size_t start = i;
                while (i < text.size() && (IsSegmentChar(text[i]) || text[i] == '/')) ++i;
                if (i > start) out += kHidden;
                continue;
            }
        }
        if (text.substr(i).starts_with("://")) {
            // user:password@host -> …@host
            out += "://";
            i += 3;
            std::size_t j = i;
            while (j < text.size() && text[j] != '/' && text[j] != '?' && text[j] != '#' && text[j] != '@' &&
                   !IsUrlEnd(text[j]))
                ++j;
            if (j < text.size() && text[j] == '@' && j > i) {
                out += kHidden;
                i = j;
            }
            continue;
        }
        const char c = text[i];
        if (c == '?' || c == '&' || c == ';' || c == '#') {
            out += c;
            ++i;
            const std::size_t nameStart = i;
            while (i < text.size() && text[i] != '=' && text[i] != '&' && text[i] != '#' && !IsUrlEnd(text[i])) ++i;
            const std::string_view name = text.substr(nameStart, i - nameStart);
            out += name;
            if (i < text.size() && text[i] == '=') {
                out += text[i++];
                const std::size_t valueStart = i;
                while (i < text.size() && text[i] != '&' && text[i] != '#' && !IsUrlEnd(text[i])) ++i;
                // An empty value gets no marker, so the output still shows that it was empty.
                if (NameIsSecret(name) && i > valueStart) {
                    out += kHidden;
                } else {
                    out += text.substr(valueStart, i - valueStart);
                }
            }
            // The delimiter is not consumed here; a following '&' or '#' starts the next
            // parameter.
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace Redact
}  // namespace kemora
