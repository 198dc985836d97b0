// Content file reading and checked JSON access.
#include "engine/core/ContentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <filesystem>

namespace kemora {

namespace fs = std::filesystem;

namespace {

// Opened without blocking (a FIFO in a file's place must not hang the start) and checked on the
// open descriptor, so what is read is what was checked. `noFollow`: a link put in place of the
// file after its location was checked is refused, not followed.
bool ReadOpened(const std::string& path, bool noFollow, std::string& text, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    // With O_NOFOLLOW, open fails with ELOOP when the last part of the path is a link. This has to
    // be tested before the general branch below, which would only say that the file cannot be
    // read.
    if (fd < 0 && errno == ELOOP) {
        why = "leads outside the content folder";
        return false;
    }
    if (fd < 0) {
        why = errno == ENOENT ? "missing" : std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The failure exits after the open go through here, so the descriptor is closed on each of
    // them. The reason is already a finished string when this runs: strerror(errno) was evaluated
    // for the argument, before close could change errno.
    auto fail = [&](std::string reason) {
        ::close(fd);
        why = std::move(reason);
        return false;
    };
    if (::fstat(fd, &st) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("is not a file");
    // Tested before the reserve, so an oversized file claims no memory. A file of exactly 33554432
    // bytes (32 << 20) passes; one byte more is refused.
    if (static_cast<unsigned long long>(st.st_size) > kMaxContentFileBytes)
        return fail("is too large (" + std::to_string(st.st_size) + " bytes, at most " +
                    std::to_string(kMaxContentFileBytes) + ")");
    // Gathered apart from `text`, which is assigned only once the end of the file is reached:
    // after a failure the caller's string is as it was.
    std::string buf;
    buf.reserve(static_cast<size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        // A read may return less than a full chunk at any point, so only 0 means the end. EINTR
        // means a signal arrived before any data did, and the read is simply repeated.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0) break;
        // A file that grows while it is read is still held to the cap.
        if (buf.size() + static_cast<size_t>(n) > kMaxContentFileBytes)
            return fail("is too large (more than " + std::to_string(kMaxContentFileBytes) + " bytes)");
        buf.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    text = std::move(buf);
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& text, std::string& why) {
    return ReadOpened(path, false, text, why);
}

bool LiesInside(const std::string& root, const std::string& path) {
    std::error_code ec;
    // weakly_canonical follows the links of the part that exists and tidies the rest lexically, so
    // `path` need not exist. Both sides go through it, or a root reached through a link would
    // never match its own files. When either cannot be resolved the answer is no.
    const fs::path base = fs::weakly_canonical(fs::path(root), ec);
    if (ec) return false;
    const fs::path real = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return false;
    // Compared part by part, not as strings: "/a/content2" begins with the text "/a/content" but
    // differs in its second part, so it lies outside. The root itself counts as inside.
    auto b = base.begin(), r = real.begin();
    for (; b != base.end() && r != real.end() && *b == *r; ++b, ++r) {}
    // "a/b/" canonicalises with an empty last part; what is left of the base must be nothing.
    for (; b != base.end(); ++b)
        if (!b->empty()) return false;
    return true;
}

std::string FolderAbove(const std::string& folder) {
    // A trailing slash leaves an empty file name, and parent_path would then strip only the slash:
    // "content/levels/" becomes "content/levels" first, then "content". The root path stops the
    // loop, since it is its own parent.
    fs::path p(folder);
    while (!p.empty() && !p.has_filename() && p != p.root_path()) p = p.parent_path();
    const fs::path above = p.parent_path();
    return above.empty() ? std::string(".") : above.string();
}

bool ReadFileInside(const std::string& root, const std::string& path, std::string& text, std::string& why) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone is not called
    // missing here but goes on to the location check.
    if (!fs::exists(fs::symlink_status(fs::path(path), ec))) {
        why = "missing";
        return false;
    }
    if (!LiesInside(root, path)) {
        why = "leads outside the content folder";
        return false;
    }
    // The real location has no link left in it: open it without following one.
    return ReadOpened(fs::weakly_canonical(fs::path(path), ec).string(), true, text, why);
}

// Shares the checks of ReadFileInside but hands over the open descriptor, which the caller must
// close. The size cap of ReadOpened is not applied, as nothing is loaded into memory here.
int OpenFileInside(const std::string& root, const std::string& path, std::string& why) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(fs::path(path), ec))) {
        why = "missing";
        return -1;
    }
    if (!LiesInside(root, path)) {
        why = "leads outside the content folder";
        return -1;
    }
    const std::string real = fs::weakly_canonical(fs::path(path), ec).string();
    const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        why = errno == ELOOP    ? "leads outside the content folder"
              : errno == ENOENT ? "missing"
                                : std::string("cannot be read: ") + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // Asked of the descriptor and not of the path, so the answer holds for the very file that will
    // be read. A failing fstat gives the same reason as a wrong kind.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is not a file";
        ::close(fd);
        return -1;
    }
    // Reads from here on block as a file's reads do; only the open had to not wait.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadContentFile(const std::string& root, const std::string& relative, std::string& text, std::string& why) {
    fs::path rel(relative);
    // An absolute name must be refused before the join below: the path operator / drops its left
    // side when the right one is absolute, so the root would vanish from the result.
    if (relative.empty() || rel.is_absolute()) {
        why = "is not a name inside the content folder";
        return false;
    }
    // Whole parts are compared, so "a..b.json" is allowed, while "levels/../x.json" is refused
    // even though it would end up inside the root.
    for (const auto& part : rel)
        if (part == "..") {
            why = "is not a name inside the content folder";
            return false;
        }
    return ReadFileInside(root, (fs::path(root) / rel).string(), text, why);
}

namespace {

// What nlohmann's reader says went wrong, without its "[json.exception...]" prefix and position
// (given separately), and where: "line 3, column 14".
struct SyntaxFault : nlohmann::json_sax<nlohmann::json> {
    std::string message;
    size_t position = 0;  // the byte where the fault starts
    // The events carry values nobody needs here. Returning true keeps the parser going until it
    // reaches the fault; parse_error returns false to end it.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string& lastToken, const nlohmann::detail::exception& ex) override {
        // `at` counts the bytes read up to the end of the offending token; the place shown is
        // where the token starts.
        position = at >= lastToken.size() ? at - lastToken.size() : 0;
        message = ex.what();
        if (const size_t close = message.find("] "); message.starts_with("[json.exception") && close != std::string::npos)
            message.erase(0, close + 2);
        if (message.starts_with("parse error at line"))
            if (const size_t colon = message.find(": "); colon != std::string::npos) message.erase(0, colon + 2);
        // 35 is the length of the phrase tested, with its last space; the two must change
        // together.
        if (message.starts_with("syntax error while parsing value - ")) message.erase(0, 35);
        return false;
    }
};

// Line and column (in characters) of byte `position` of the text.
std::string WhereInText(const std::string& text, size_t position) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // UTF-8 continuation bytes (10xxxxxx) do not get here, so a two-byte letter moves the
            // column by one.
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

const char* KindName(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::array: return "a list";
        case nlohmann::json::value_t::string: return "a text";
        case nlohmann::json::value_t::boolean: return "true or false";
        case nlohmann::json::value_t::null: return "null";
        default: return "a number";
    }
}

}  // namespace

std::string FormatNumber(double d) {
    // -0 compares equal to 0, so the assignment replaces it with plain zero and "%g" prints no
    // sign.
    if (d == 0) d = 0;  // "-0" reads as 0
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

std::optional<nlohmann::json> JsonReader::ParseObject(const std::string& text) {
    // The arguments turn exceptions off and comments on: bad text comes back as a discarded value
    // instead of a throw.
    json doc = json::parse(text, nullptr, false, true);
    if (doc.is_discarded()) {
        SyntaxFault why;
        // The discarded value does not say what was wrong, so the text is parsed again just to
        // catch the fault. Comments must be allowed here too, or the first comment would be
        // reported in place of the real fault.
        json::sax_parse(text, &why, json::input_format_t::json, true, true);
        Fault("", "is not valid JSON (" + WhereInText(text, why.position) + "): " +
                      (why.message.empty() ? "unreadable" : why.message));
        return std::nullopt;
    }
    if (!doc.is_object()) {
        Fault("", std::string("is not a JSON object (it is ") + KindName(doc) + ")");
        return std::nullopt;
    }
    return doc;
}

// The pointer leads into `o`, so it is good only while that document lives and is not changed.
const nlohmann::json* JsonReader::Member(const json& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

namespace {
std::string Quoted(const char* key) { return std::string("\"") + key + "\""; }
}  // namespace

// The typed readers below follow this pattern: an absent member is a fault only when `required`,
// but a present one of the wrong kind is a fault even when optional. A JSON null counts as
// present, so it is reported too.
const nlohmann::json* JsonReader::Object(const json& o, const char* key, const std::string& place, bool required) {
    const json* v = Member(o, key);
    if (!v) {
        if (required) Fault(place, "missing " + Quoted(key));
        return nullptr;
    }
    if (!v->is_object()) {
        Fault(place, Quoted(key) + " must be an object");
        return nullptr;
    }
    return v;
}

const nlohmann::json* JsonReader::Array(const json& o, const char* key, const std::string& place, bool required) {
    const json* v = Member(o, key);
    if (!v) {
        if (required) Fault(place, "missing " + Quoted(key));
        return nullptr;
    }
    if (!v->is_array()) {
        Fault(place, Quoted(key) + " must be a list");
        return nullptr;
    }
    return v;
}

std::optional<std::string> JsonReader::Text(const json& o, const char* key, const std::string& place, bool required) {
    const json* v = Member(o, key);
    if (!v) {
        if (required) Fault(place, "missing " + Quoted(key));
        return std::nullopt;
    }
    if (!v->is_string()) {
        Fault(place, Quoted(key) + " must be a text");
        return std::nullopt;
    }
    // Taken by reference so that the length is checked before anything is copied. The limit counts
    // bytes, not characters: 4096 pass, 4097 do not.
    const std::string& s = v->get_ref<const std::string&>();
    if (s.size() > kMaxContentTextBytes) {
        Fault(place, Quoted(key) + " is " + std::to_string(s.size()) + " bytes long (at most " +
                         std::to_string(kMaxContentTextBytes) + ")");
        return std::nullopt;
    }
    return s;
}

std::optional<bool> JsonReader::Bool(const json& o, const char* key, const std::string& place, bool required) {
    const json* v = Member(o, key);
    if (!v) {
        if (required) Fault(place, "missing " + Quoted(key));
        return std::nullopt;
    }
    if (!v->is_boolean()) {
        Fault(place, Quoted(key) + " must be true or false");
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<double> JsonReader::NumberValue(const json& v, const std::string& place, const std::string& what,
                                              double lo, double hi) {
    if (!v.is_number()) {
        Fault(place, what + " must be a number");
        return std::nullopt;
    }
    double d = v.get<double>();
    // Both bounds are included. With 0 .. 1 and a value of 1.5 the message ends "must lie within 0
    // .. 1 (it is 1.5)".
    if (!std::isfinite(d) || d < lo || d > hi) {
        Fault(place, what + " must lie within " + FormatNumber(lo) + " .. " + FormatNumber(hi) + " (it is " +
                         FormatNumber(d) + ")");
        return std::nullopt;
    }
    return d == 0 ? 0.0 : d;  // -0 is 0
}

std::optional<double> JsonReader::Number(const json& o, const char* key, const std::string& place, bool required,
                                         double lo, double hi) {
    const json* v = Member(o, key);
    if (!v) {
        if (required) Fault(place, "missing " + Quoted(key));
        return std::nullopt;
    }
    return NumberValue(*v, place, Quoted(key), lo, hi);
}

std::optional<int> JsonReader::IntValue(const json& v, const std::string& place, const std::string& what, int lo,
                                        int hi) {
    if (!v.is_number()) {
        Fault(place, what + " must be a whole number");
        return std::nullopt;
    }
    // is_number_integer is also true for unsigned values, so unsigned is asked first; read as
    // int64_t, a value above its maximum would turn negative.
    double d = v.is_number_unsigned()  ? static_cast<double>(v.get<uint64_t>())
               : v.is_number_integer() ? static_cast<double>(v.get<int64_t>())
                                       : v.get<double>();
    // The range is tested on the double, before the cast, because casting a double that does not
    // fit an int is undefined. 12.0 passes as 12; 12.5 fails the trunc test.
    if (!std::isfinite(d) || std::trunc(d) != d || d < lo || d > hi) {
        Fault(place, what + " must be a whole number within " + std::to_string(lo) + " .. " + std::to_string(hi));
        return std::nullopt;
    }
    return static_cast<int>(d);
}

std::optional<int> JsonReader::Int(const json& o, const char* key, const std::string& place, bool required, int lo,
                                   int hi) {
    const json* v = Member(o, key);
    if (!v) {
        if (required) Fault(place, "missing " + Quoted(key));
        return std::nullopt;
    }
    return IntValue(*v, place, Quoted(key), lo, hi);
}

std::optional<int> ParseIntInRange(const std::string& text, int lo, int hi) {
    long long n = 0;
    // from_chars takes a leading minus but no plus and no spaces, and reports overflow of long
    // long as an error. It stops at the first character that does not fit, so "12x" parses as 12
    // and is refused by the end-pointer test; an empty text is an error.
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || n < lo || n > hi) return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace kemora
