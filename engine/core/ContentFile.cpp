// Content file reading and checked JSON access.
#include "engine/core/ContentFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kemora {

namespace fs = std::filesystem;

// The file functions load a whole file into memory, with ReadContentFile first confining the name
// to a root folder before handing it to ReadWholeFile. The JsonReader methods then pick typed
// values out of the parsed document: each looks its key up through Member, checks the type and,
// for numbers, the range. File errors come back as a short phrase in why, while JSON errors go to
// Fault with the place they occurred. The text output is assigned only on success.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        why = errno == ENOENT ? "missing" : std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "is not a file";
        return false;
    }
    // Checked before anything is read, so an oversized file costs no memory.
    if (static_cast<unsigned long long>(st.st_size) > kMaxContentFileBytes) {
        why = "is too large (" + std::to_string(st.st_size) + " bytes)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be read";
        return false;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    // Tests the input stream, not buf: inserting an empty file sets buf's fail bit, yet an empty
    // file is a valid read that gives empty text.
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    text = buf.str();
    return true;
}

// Checks twice: first the name as written, then the resolved path, since a link inside the folder
// can point elsewhere even when the name has no "..".
bool ReadContentFile(const std::string& root, const std::string& relative, std::string& text, std::string& why) {
    fs::path rel(relative);
    if (relative.empty() || rel.is_absolute()) {
        why = "is not a name inside the content folder";
        return false;
    }
    for (const auto& part : rel)
        if (part == "..") {
            why = "is not a name inside the content folder";
            return false;
        }
    std::error_code ec;
    // weakly_canonical resolves links in the part that exists and tolerates a missing tail, so an
    // absent file gets as far as ReadWholeFile and is reported as missing.
    fs::path base = fs::weakly_canonical(fs::path(root), ec);
    fs::path real = ec ? fs::path() : fs::weakly_canonical(fs::path(root) / rel, ec);
    if (ec) {
        why = "cannot be read";
        return false;
    }
    auto b = base.begin(), r = real.begin();
    // Compares whole path components, not characters: for the root /a/content, the path
    // /a/content2/x stops at the last component, where a plain string prefix would match.
    for (; b != base.end() && r != real.end() && *b == *r; ++b, ++r) {}
    if (b != base.end()) {
        why = "leads outside the content folder";
        return false;
    }
    return ReadWholeFile(real.string(), text, why);
}

std::optional<nlohmann::json> JsonReader::ParseObject(const std::string& text) {
    // The flags turn off exceptions, so bad syntax yields a discarded value, and let comments in
    // the text be skipped.
    json doc = json::parse(text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        Fault("", "is not a JSON object");
        return std::nullopt;
    }
    return doc;
}

// The result points into o, so it is valid only while that document lives unchanged. A key whose
// value is null still counts as present and then fails the callers' type checks.
const nlohmann::json* JsonReader::Member(const json& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

namespace {
std::string Quoted(const char* key) { return std::string("\"") + key + "\""; }
}  // namespace

// Returns nullptr both for an absent key and for a wrong type. An absent optional key is silent,
// but a wrong type is a fault even when the key is optional.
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
    return v->get_ref<const std::string&>();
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
    // Both bounds are inclusive. NaN passes neither comparison, so it needs the finite test.
    if (!std::isfinite(d) || d < lo || d > hi) {
        std::ostringstream s;
        s << what << " must lie within " << lo << " .. " << hi;
        Fault(place, s.str());
        return std::nullopt;
    }
    return d;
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
    // Unsigned values are read as such because one above the signed 64-bit maximum would turn
    // negative and could slip past the range test.
    double d = v.is_number_unsigned()  ? static_cast<double>(v.get<uint64_t>())
               : v.is_number_integer() ? static_cast<double>(v.get<int64_t>())
                                       : v.get<double>();
    // Judged by value, not by spelling: 3.0 is accepted as 3 and 3.5 is refused. The range test
    // must precede the cast, since converting a double that does not fit an int is undefined.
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
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be the number: "12a" stops before the end, and empty text, a leading
    // space or a plus sign fails to parse. Digits too long for a long long set an error as well.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || n < lo || n > hi) return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace kemora
