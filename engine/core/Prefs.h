// The preference store: typed key-value pairs (32-bit int, 32-bit float, string) kept in
// memory and written as one JSON object to prefs.json on Save, atomically (temporary file,
// fsync, rename, fsync of the folder) so a crash leaves the old or the new file, never a torn one.
#pragma once
#include <cstddef>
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

    // The largest store read (the file is refused past it, and kept aside).
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    // Opens the store at path (usually <data dir>/prefs.json). A file that is not a JSON object
    // at all (or is larger than the cap) is moved aside as prefs.json.corrupt-<time>[-N] (never
    // over an earlier one), an error is logged and the store starts empty. One bad value (wrong
    // type, out of range, a broken string) drops only its key, with one warning naming it. A
    // file that is there but cannot be read (permissions, a FIFO, a device) is kept as it is:
    // the store starts empty and no save of this run writes over it. Returns false when the
    // file exists but could not be read or was set aside (the reason is in readProblem()).
    static bool Open(const std::string& path);
    static const std::string& readProblem();
    static void Close();  // back to an in-memory store with no file
    static const std::string& path();

    static bool HasKey(const std::string& key);
    // A key that is absent, or was written with another type, reads as the default; a float
    // with an integral value within the int range reads as that int (12.0 → 12).
    static int32_t GetInt(const std::string& key, int32_t def = 0);
    static float GetFloat(const std::string& key, float def = 0.0f);
    static std::string GetString(const std::string& key, const std::string& def = "");
    static void SetInt(const std::string& key, int32_t value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Hands the whole store to the save writer (SaveWriter: the atomic writer, on its thread
    // when one runs). Returns false (and logs) when the write failed at once or the file is
    // kept because it could not be read; a failure on the writer thread is reported later.
    static bool Save();
    // Why the newest finished save failed (empty after a save that worked). The game shows the
    // player that progress is not being saved while this is set.
    static std::string saveProblem();
    // Counts every failed save of any kept file since the process started (the on-screen
    // notice shows once).
    static int saveFailures();
    static size_t Count();

    // The store as the JSON object kept in prefs.json: ints as integers, floats with a
    // decimal point, strings as strings.
    static std::string ToJson();
    // Replaces the store with a parsed JSON object; false when the text is not one (the store
    // is then left as it was). Values that are not a 32-bit int, a finite 32-bit float or a
    // valid string are dropped one by one, each with a warning naming its key.
    static bool FromJson(const std::string& text);
    static const std::map<std::string, Value>& values();
};

}  // namespace kemora
