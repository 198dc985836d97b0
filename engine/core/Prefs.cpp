// Preference store backed by one JSON file, saved atomically.
#include "engine/core/Prefs.h"
#include "engine/core/KeptFile.h"
#include "engine/core/SaveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace kemora {
namespace {

// Keeps typed values in one process-wide map and moves them to and from a JSON file. Open waits
// for pending saves, reads the file and passes its text to FromJson, where a FlatReader fills a
// fresh map that replaces the store if the text parses as a whole. Getters and setters work on the
// map in memory; Save turns it into text with ToJson and hands that to SaveWriter. The spelling of
// a number carries its type, and both ToJson and the reader depend on that. No lock guards the
// map, so calls must not overlap across threads.
struct Store {
    std::map<std::string, Prefs::Value> values;
    std::string path;
};

Store& S() {
    static Store store;
    return store;
}

}  // namespace

double FloatForJson(float f) {
    if (!std::isfinite(f)) return 0.0;  // JSON has no NaN or infinity
    // The shortest text that reads back as this float, so 0.2f prints as 0.2 and not as
    // the widened 0.20000000298023224.
    char buf[32];
    // to_chars writes no terminating zero, so the text is cut at r.ptr before strtod sees it. For
    // 0.1f it is "0.1", read back as the double 0.1, where plain widening would give
    // 0.10000000149011612.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

namespace {

// Holds why the last Open failed. Open clears it first, so it is empty after a good read; Close
// leaves it alone.
std::string& ReadProblem() {
    static std::string s;
    return s;
}
}  // namespace

bool Prefs::Open(const std::string& path) {
    Store& s = S();
    // Whatever is still being written of the file that was open, or of this one, lands first:
    // the file is read back as its last save left it, and no live temporary is taken as stale.
    if (!s.path.empty()) SaveWriter::Wait(s.path);
    SaveWriter::Wait(path);
    // Emptied before reading, so the early returns below leave an empty store. The path is set
    // even if reading then fails, so later saves still aim at this file.
    s.values.clear();
    s.path = path;
    ReadProblem().clear();
    RemoveStaleTemporaries(path);
    KeptFileRead file = ReadKeptFile(path, kMaxFileBytes);
    if (file.status == KeptFileRead::Status::Missing) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 && errno == ENOTDIR) {
            // A file where the data folder should be: nothing to read, and saves will fail.
            ReadProblem() = Log::Escaped(path) + ": " + std::strerror(ENOTDIR);
            Log::Error("PREFS: cannot read " + ReadProblem() + "; starting with an empty store");
            return false;
        }
        KeptFiles::Unblock(path);  // nothing there to keep
        return true;  // first run: no file yet
    }
    // Tested before the general failure below, because that branch moves the file away and a file
    // that must be kept has to stay in place.
    if (file.mustKeep()) {
        ReadProblem() = Log::Escaped(path) + " " + file.why;
        KeptFiles::Block(path, file.why + "; starting with an empty store", "PREFS");
        return false;
    }
    // FromJson runs only on bytes that were read, and on success it has already filled the store.
    // When it is the part that failed, file.ok() is still true, which is how the message below
    // picks its reason.
    if (!file.ok() || !FromJson(file.bytes)) {
        std::string aside = SetAside(path, true);
        ReadProblem() = Log::Escaped(path) + (file.ok() ? " is not a preference file" : " " + file.why);
        Log::Error("PREFS: " + ReadProblem() + "; " +
                   (aside.empty() ? std::string("it could not be moved aside") : "moved aside to " + Log::Escaped(aside)) +
                   ", starting with an empty store");
        s.values.clear();
        KeptFiles::Unblock(path);  // what was there is kept aside
        return false;
    }
    KeptFiles::Unblock(path);  // read whole: the store holds what the file held
    return true;
}

const std::string& Prefs::readProblem() { return ReadProblem(); }
std::string Prefs::saveProblem() { return S().path.empty() ? std::string() : SaveWriter::Problem(S().path); }
int Prefs::saveFailures() { return SaveWriter::failures(); }

// With the path empty, Save returns true without writing. Values not yet saved are dropped, so
// call Save first to keep them.
void Prefs::Close() {
    S().values.clear();
    S().path.clear();
}

const std::string& Prefs::path() { return S().path; }

bool Prefs::HasKey(const std::string& key) { return S().values.count(key) > 0; }

int32_t Prefs::GetInt(const std::string& key, int32_t def) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return def;
    if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
    // The upper bound is strict because a float cannot hold 2147483647: the nearest one is
    // 2147483648, which would overflow the cast. The lower bound is exact and fits. 12.5 fails the
    // trunc test and gives the default.
    if (auto* f = std::get_if<float>(&it->second))
        if (std::isfinite(*f) && std::trunc(*f) == *f && *f >= -2147483648.0f && *f < 2147483648.0f)
            return static_cast<int32_t>(*f);
    return def;
}

float Prefs::GetFloat(const std::string& key, float def) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return def;
    // Unlike GetInt, this converts nothing: after SetInt(key, 3) it returns the default. So ToJson
    // must keep a float recognisable as a float in the file.
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return def;
}

std::string Prefs::GetString(const std::string& key, const std::string& def) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return def;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return def;
}

// Assigning to the variant replaces its type too, so SetInt on a key that held text makes it an
// int. The setters change memory; the file follows at the next Save.
void Prefs::SetInt(const std::string& key, int32_t value) { S().values[key] = value; }
void Prefs::SetFloat(const std::string& key, float value) { S().values[key] = value; }
void Prefs::SetString(const std::string& key, const std::string& value) { S().values[key] = value; }
void Prefs::DeleteKey(const std::string& key) { S().values.erase(key); }
void Prefs::DeleteAll() { S().values.clear(); }
size_t Prefs::Count() { return S().values.size(); }
// A reference to the live map, not a copy: later changes show through it, and Open, Close or
// FromJson invalidate iterators taken from it.
const std::map<std::string, Prefs::Value>& Prefs::values() { return S().values; }

namespace {

void AppendJsonString(std::string& out, const std::string& s) {
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8, where the default one
    // would throw out of Save. Such a text reads back changed.
    out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A flat reader for the store's one object of scalars. Each value is judged on its own, so one
// bad value costs only its key; only a text that is not an object at all fails.
class FlatReader {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit FlatReader(const std::string& t) : t_(t) {}

    // Loops over key, colon, value, then a comma or the closing brace. On false, out may hold the
    // keys read so far and must not be used. A trailing comma fails: in {"a":1,} String finds no
    // opening quote after it.
    bool Read(std::map<std::string, Prefs::Value>& out) {
        Ws();
        if (!Eat('{')) return false;
        Ws();
        if (Eat('}')) return End();
        for (;;) {
            Ws();
            std::string key;
            bool keyOk = true;
            if (!String(key, keyOk)) return false;
            Ws();
            if (!Eat(':')) return false;
            Ws();
            std::string why;
            std::optional<Prefs::Value> v;
            // Runs even when the key was bad, since the cursor has to pass the value to reach the
            // next key.
            if (!Value(v, why)) return false;
            if (!keyOk) {
                Log::Warning("PREFS: a key that is not valid text was skipped");
            } else if (v) {
                out[key] = std::move(*v);
            } else {
                // For a repeated key the last value counts, even a bad one: {"a":1,"a":null}
                // leaves a absent.
                out.erase(key);
                Log::Warning("PREFS: key " + Printable(key) + " " + why + "; it reads as absent");
            }
            Ws();
            if (Eat(',')) continue;
            if (Eat('}')) return End();
            return false;
        }
    }

private:
    const std::string& t_;
    // The cursor shared by the helpers. Read does not rewind it, so a reader serves for one Read.
    size_t i_ = 0;

    static std::string Printable(const std::string& key) {
        std::string out;
        // The cut at 80 bytes may split a UTF-8 character; AppendJsonString then writes U+FFFD for
        // the broken piece instead of throwing.
        AppendJsonString(out, key.size() > 80 ? key.substr(0, 80) : key);
        return out;
    }
    // Only white space may follow the closing brace: {"a":1}x is refused as a whole.
    bool End() {
        Ws();
        return i_ == t_.size();
    }
    void Ws() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
    }
    bool Eat(char c) {
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool Hex4(unsigned& cp) {
        if (i_ + 4 > t_.size()) return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            int h = Hex(t_[i_ + static_cast<size_t>(k)]);
            if (h < 0) return false;
            cp = cp * 16 + static_cast<unsigned>(h);
        }
        i_ += 4;
        return true;
    }
    // The low bits go out in groups of six, and the first byte tells the length: U+20AC becomes E2
    // 82 AC. The caller filters out lone surrogates, and a pair forms at most 0x10FFFF, which fits
    // four bytes.
    static void Utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Length of the valid UTF-8 sequence at p, or 0.
    size_t Utf8Len(size_t p) const {
        auto b = [&](size_t k) { return static_cast<unsigned char>(t_[k]); };
        unsigned char c = b(p);
        size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (n == 0 || p + n > t_.size()) return 0;
        for (size_t k = 1; k < n; ++k)
            if ((b(p + k) & 0xC0) != 0x80) return 0;
        unsigned c1 = b(p + 1);
        // The second byte settles what the first cannot: E0 80 would be an overlong form and ED A0
        // a surrogate. Likewise, on the next line, F0 80 is overlong and F4 90 lies past 0x10FFFF.
        if (n == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))) return 0;
        if (n == 4 && ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))) return 0;
        return n;
    }
    // Reads a string; `ok` turns false for a broken one (bad escape, lone surrogate, raw control
    // character, invalid UTF-8) while the reader still finds its end. False when there is none.
    bool String(std::string& out, bool& ok) {
        if (!Eat('"')) return false;
        while (i_ < t_.size()) {
            unsigned char c = static_cast<unsigned char>(t_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c == '\\') {
                if (++i_ >= t_.size()) return false;
                // The escaped character is consumed here, so an escaped quote does not end the
                // string.
                char e = t_[i_++];
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        unsigned cp = 0;
                        if (!Hex4(cp)) {
                            ok = false;
                            break;
                        }
                        if (cp >= 0xD800 && cp < 0xDC00) {
                            unsigned lo = 0;
                            if (i_ + 1 < t_.size() && t_[i_] == '\\' && t_[i_ + 1] == 'u') {
                                i_ += 2;
                                if (Hex4(lo) && lo >= 0xDC00 && lo < 0xE000) {
                                    // Each half gives ten bits: D83D and DE00 make 0x10000 +
                                    // 0xF400 + 0x200 = 0x1F600. The break leaves the switch, so a
                                    // good pair skips the ok = false below.
                                    Utf8(out, 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00));
                                    break;
                                }
                            }
                            ok = false;
                        } else if (cp >= 0xDC00 && cp < 0xE000) {
                            ok = false;
                        } else {
                            Utf8(out, cp);
                        }
                        break;
                    }
                    default: ok = false;
                }
                continue;
            }
            if (c < 0x20) {
                ok = false;
                ++i_;
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++i_;
                continue;
            }
            size_t n = Utf8Len(i_);
            if (n == 0) {
                ok = false;
                // Skips one byte, not the length the lead byte promised, so a cut sequence cannot
                // hide the closing quote: in C3 22 the 22 is still seen as the quote.
                ++i_;
                continue;
            }
            out.append(t_, i_, n);
            i_ += n;
        }
        return false;
    }
    // Skips a nested value (object or array) without recursion. False when it never closes.
    bool SkipNested() {
        int depth = 0;
        while (i_ < t_.size()) {
            char c = t_[i_];
            if (c == '"') {
                std::string ignored;
                bool ok = true;
                // Strings are read whole so that brackets inside them do not count: ["]"] closes
                // at its last bracket. Whether the string is broken does not matter, as the value
                // is dropped anyway.
                if (!String(ignored, ok)) return false;
                continue;
            }
            ++i_;
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                // The first character is an opening bracket, so depth is at least 1 before a
                // closing one is met. {"a":[1]} goes 1, 2, 1, 0.
                if (--depth == 0) return true;
            }
        }
        return false;
    }
    // False means the text cannot be read further and Read gives up. True with v empty means the
    // cursor has passed a value that cannot be stored, and why holds the reason for the warning.
    bool Value(std::optional<Prefs::Value>& v, std::string& why) {
        if (i_ >= t_.size()) return false;
        char c = t_[i_];
        if (c == '"') {
            std::string s;
            bool ok = true;
            if (!String(s, ok)) return false;
            if (ok) v = std::move(s);
            else why = "holds a broken text";
            return true;
        }
        if (c == '{' || c == '[') {
            why = "is not a number or a text";
            return SkipNested();
        }
        for (const char* word : {"true", "false", "null"}) {
            size_t n = std::strlen(word);
            // What follows the word is not checked here: after truex, Read finds neither a comma
            // nor a brace at the x and fails.
            if (t_.compare(i_, n, word) == 0) {
                i_ += n;
                why = "is not a number or a text";
                return true;
            }
        }
        return Number(v, why);
    }
    bool Number(std::optional<Prefs::Value>& v, std::string& why) {
        size_t start = i_;
        bool integral = true;
        if (Eat('-')) {}
        if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) return false;
        // A leading zero stands alone: for 01 the cursor stops after the 0, and Read then fails on
        // the 1.
        if (t_[i_] == '0') ++i_;
        else
            while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
        if (Eat('.')) {
            integral = false;
            if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) return false;
            while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
        }
        if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
            integral = false;
            ++i_;
            if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
            if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) return false;
            while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
        }
        const char* b = t_.data() + start;
        const char* e = t_.data() + i_;
        // Spelling decides the type: 120 is an int, while 120.0 and 1e3 are floats. A large
        // integer does not fall back to float: from_chars reports 3000000000 as out of range and
        // the key is dropped.
        if (integral) {
            int32_t n = 0;
            auto r = std::from_chars(b, e, n);
            if (r.ec == std::errc() && r.ptr == e) v = n;
            else why = "is a number outside the 32-bit range";
            return true;
        }
        double d = std::strtod(std::string(b, e).c_str(), nullptr);
        // Checked as a double before the cast, because converting a value outside the float range
        // is undefined. 1e39 exceeds the limit of about 3.4e38, and strtod returns infinity for
        // 1e999, so both are dropped.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            why = "is a number outside the float range";
        else
            v = static_cast<float>(d);
        return true;
    }
};

}  // namespace

std::string Prefs::ToJson() {
    // Written straight from the sorted map: linear in the number of keys.
    std::string out = "{";
    bool first = true;
    for (auto& [key, value] : S().values) {
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, key);
        out += ':';
        if (auto* i = std::get_if<int32_t>(&value)) {
            out += std::to_string(*i);
        } else if (auto* f = std::get_if<float>(&value)) {
            // Floats print with a decimal point (120.0) so they read back as floats; the
            // shortest text that reads back as this float (0.2, not 0.20000000298023224).
            if (!std::isfinite(*f)) {
                out += "0.0";  // JSON has no NaN or infinity
            } else {
                char buf[32];
                auto r = std::to_chars(buf, buf + sizeof buf, *f);
                std::string text(buf, r.ptr);
                // The e is looked for because to_chars may print 1e+20, which already reads as a
                // float; adding .0 would give 1e+20.0, which the reader refuses.
                if (text.find_first_of(".e") == std::string::npos) text += ".0";
                out += text;
            }
        } else {
            AppendJsonString(out, std::get<std::string>(value));
        }
    }
    out += '}';
    return out;
}

bool Prefs::FromJson(const std::string& text) {
    // Parsed into a local map because Read may fill part of it before it fails; the store is
    // replaced only after success.
    std::map<std::string, Value> values;
    FlatReader reader(text);
    if (!reader.Read(values)) return false;
    S().values = std::move(values);
    return true;
}

bool Prefs::Save() {
    Store& s = S();
    if (s.path.empty()) return true;  // in-memory store
    std::string why;
    // The text is built before the call, so setters used afterwards do not change what this save
    // writes. The reason in why stays here; callers ask saveProblem.
    return SaveWriter::Write(s.path, ToJson(), "PREFS", why);
}

}  // namespace kemora
