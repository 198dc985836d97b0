// The preference store: typed key-value pairs (32-bit int, 32-bit float, string) kept in
// memory and written as one JSON object to prefs.json on Save, atomically (temporary file,
// fsync, rename, fsync of the folder) so a crash leaves the old or the new file, never a torn one.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace kemora {

// The double whose shortest text is the float's shortest text (for JSON writers).
double FloatForJson(float f);

class Prefs {
public:
    using Value = std::variant<int32_t, float, std::string>;

    // Opens the store at path (usually <data dir>/prefs.json). A file that does not parse is
    // moved aside as prefs.json.corrupt-<time>, an error is logged and the store starts empty.
    static void Open(const std::string& path);
    static void Close();  // back to an in-memory store with no file
    static const std::string& path();

    static bool HasKey(const std::string& key);
    // A key that is absent, or was written with another type, reads as the default.
    static int32_t GetInt(const std::string& key, int32_t def = 0);
    static float GetFloat(const std::string& key, float def = 0.0f);
    static std::string GetString(const std::string& key, const std::string& def = "");
    static void SetInt(const std::string& key, int32_t value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the whole store to its file. Returns false (and logs) when the write failed.
    static bool Save();
    static size_t Count();

    // The store as the JSON object kept in prefs.json: ints as integers, floats with a
    // decimal point, strings as strings.
    static std::string ToJson();
    // Replaces the store with a parsed JSON object; false when the text is not one.
    static bool FromJson(const std::string& text);
    static const std::map<std::string, Value>& values();
};

}  // namespace kemora
