// Preference store backed by one JSON file, saved atomically.
#include "engine/core/Prefs.h"
#include "engine/core/PersistentStorage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace kemora {
namespace {

struct Store {
    std::map<std::string, Prefs::Value> values;
    std::string path;
};

Store& S() {
    static Store store;
    return store;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void FsyncDir(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string TimeStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

double FloatForJson(float f) {
    if (!std::isfinite(f)) return 0.0;  // JSON has no NaN or infinity
    // The shortest text that reads back as this float, so 0.2f prints as 0.2 and not as
    // the widened 0.20000000298023224.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

void Prefs::Open(const std::string& path) {
    Store& s = S();
    s.values.clear();
    s.path = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // first run: no file yet
    std::stringstream buf;
    buf << in.rdbuf();
    in.close();
    if (!FromJson(buf.str())) {
        std::string aside = path + ".corrupt-" + TimeStamp();
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        Log::Error("PREFS: " + path + " is not a preference file; moved aside to " + aside +
                   ", starting with an empty store");
        s.values.clear();
    }
}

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
    return def;
}

float Prefs::GetFloat(const std::string& key, float def) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return def;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return def;
}

std::string Prefs::GetString(const std::string& key, const std::string& def) {
    auto it = S().values.find(key);
    if (it == S().values.end()) return def;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return def;
}

void Prefs::SetInt(const std::string& key, int32_t value) { S().values[key] = value; }
void Prefs::SetFloat(const std::string& key, float value) { S().values[key] = value; }
void Prefs::SetString(const std::string& key, const std::string& value) { S().values[key] = value; }
void Prefs::DeleteKey(const std::string& key) { S().values.erase(key); }
void Prefs::DeleteAll() { S().values.clear(); }
size_t Prefs::Count() { return S().values.size(); }
const std::map<std::string, Prefs::Value>& Prefs::values() { return S().values; }

std::string Prefs::ToJson() {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [key, value] : S().values) {
        if (auto* i = std::get_if<int32_t>(&value))
            j[key] = *i;
        else if (auto* f = std::get_if<float>(&value))
            j[key] = FloatForJson(*f);
        else
            j[key] = std::get<std::string>(value);
    }
    // Floats print with a decimal point (120.0) so they read back as floats.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Prefs::FromJson(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    std::map<std::string, Value> values;
    for (auto& [key, v] : j.items()) {
        if (v.is_number_integer()) {
            values[key] = static_cast<int32_t>(v.get<int64_t>());
        } else if (v.is_number_float()) {
            values[key] = v.get<float>();
        } else if (v.is_string()) {
            values[key] = v.get<std::string>();
        } else {
            Log::Warning("PREFS: key " + key + " has a value that is not a number or a string; skipped");
        }
    }
    S().values = std::move(values);
    return true;
}

bool Prefs::Save() {
    Store& s = S();
    if (s.path.empty()) return true;  // in-memory store
    namespace fs = std::filesystem;
    fs::path target(s.path);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string tmp = s.path + ".tmp";
    std::string data = ToJson();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("PREFS: cannot write " + tmp + ": " + std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), s.path.c_str()) != 0) {
        Log::Error("PREFS: saving " + s.path + " failed: " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    FsyncDir(target.parent_path());
    PersistentStorage::Flush();
    return true;
}

}  // namespace kemora
