// Reading content files as outside input: names resolved only inside the content folder, the
// whole file read into memory first, and checked JSON member access that reports every fault
// with its file and place ("groups.right[2]") instead of throwing.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kemora {

struct ContentFault {
    std::string file;
    std::string place;
    std::string message;
    std::string Line() const { return file + ": " + (place.empty() ? "" : place + ": ") + message; }
};

// Content files are small; anything larger is refused before it is read.
inline constexpr size_t kMaxContentFileBytes = 32u << 20;
// The longest text a content member (a line of a text table, a name, a term) may hold: the
// longest shipped line is 129 bytes; a few KB leave room, and nothing longer reaches the line
// wrapping or a texture.
inline constexpr size_t kMaxContentTextBytes = 4096;

// Reads root/relative into `text`. Refuses (false, `why` says it) a name that is empty,
// absolute or holds "..", a path whose real location lies outside root (a link out, of the file
// or of any folder on its way), anything that is not a regular file, and files over
// kMaxContentFileBytes.
bool ReadContentFile(const std::string& root, const std::string& relative, std::string& text, std::string& why);
// The same for a path found by listing a folder of root ("content/sounds/x.wav").
bool ReadFileInside(const std::string& root, const std::string& path, std::string& text, std::string& why);
// Opens a file found by listing a folder of root for reading as it is used (a sound streamed as
// it plays), on the same rules as ReadFileInside: inside root, a regular file, no link swapped in
// on the way, no blocking open (a FIFO is refused). The descriptor, or -1 and `why`.
int OpenFileInside(const std::string& root, const std::string& path, std::string& why);
// Whether the real location of `path` (every link on its way followed) lies inside root.
bool LiesInside(const std::string& root, const std::string& path);
// Any regular file of at most kMaxContentFileBytes, opened without blocking (a FIFO is refused,
// not waited on); no rule on where it lies.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& why);
// The folder `folder` sits in, lexically ("content/levels/" -> "content", "levels" -> "."): the
// content folder of a folder of it, with no link on the way followed.
std::string FolderAbove(const std::string& folder);
// A number as messages show it ("175.15", "1e+308"; never "-0").
std::string FormatNumber(double d);

// Checked access to one JSON document of a content file. Every reader below reports a fault
// once (through Fault) and gives back nothing; none throws, none narrows a number silently.
class JsonReader {
public:
    using json = nlohmann::json;
    JsonReader(std::string file, std::vector<ContentFault>& faults) : file_(std::move(file)), faults_(faults) {}

    const std::string& file() const { return file_; }
    void Fault(const std::string& place, const std::string& message) { faults_.push_back({file_, place, message}); }
    size_t faultCount() const { return faults_.size(); }

    // Parses `text` (comments allowed); a fault and nullopt when it is not a JSON object. The
    // fault says what is wrong and where ("is not valid JSON (line 3, column 14): number
    // overflow parsing '1e999'", "is not a JSON object (it is a list)").
    std::optional<json> ParseObject(const std::string& text);

    // The member or nullptr when `o` is not an object or lacks it (no fault).
    static const json* Member(const json& o, const char* key);
    // A member that must be of a kind, when present: nullptr and a fault when it is of another.
    const json* Object(const json& o, const char* key, const std::string& place, bool required = false);
    const json* Array(const json& o, const char* key, const std::string& place, bool required = false);

    // A text of at most kMaxContentTextBytes.
    std::optional<std::string> Text(const json& o, const char* key, const std::string& place, bool required = false);
    std::optional<bool> Bool(const json& o, const char* key, const std::string& place, bool required = false);
    // A finite number within [lo, hi].
    std::optional<double> Number(const json& o, const char* key, const std::string& place, bool required, double lo,
                                 double hi);
    std::optional<double> NumberValue(const json& v, const std::string& place, const std::string& what, double lo,
                                      double hi);
    // An integral number within [lo, hi] (12.0 counts as 12).
    std::optional<int> Int(const json& o, const char* key, const std::string& place, bool required, int lo, int hi);
    std::optional<int> IntValue(const json& v, const std::string& place, const std::string& what, int lo, int hi);

private:
    std::string file_;
    std::vector<ContentFault>& faults_;
};

// Parses a whole decimal integer within [lo, hi] (no sign games, no overflow).
std::optional<int> ParseIntInRange(const std::string& text, int lo, int hi);

}  // namespace kemora
