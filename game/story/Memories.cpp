// The memories file: {"girls":[{"endings":["good"],"best":[0,5]},...]}, read with every value
// checked, written whole and atomically.
#include "game/story/Memories.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/AtomicFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "game/story/MemoryRun.h"
#include "game/story/StoryConstants.h"

namespace kemora {

namespace {

// Keeps, for each girl, one bit per ending reached and one per level whose best answer was found,
// mirrored in a JSON file. Queries and marks pass through EnsureLoaded, which loads on first use
// and again when the default file's path has moved. A new mark sets its bit, raises the shared
// dirty flag and saves at once, and Save writes only while that flag is up.
struct Record {
    std::bitset<4> endings;
    std::bitset<story::kLevelCount> best;
};

std::array<Record, Memories::kGirls> records;
std::string filePath;
bool dirty = false;
bool loaded = false;
bool defaultPath = false;  // the data folder's file: followed when the data folder changes

// A path given to Load explicitly is kept as it is; only the default one is compared with the data
// folder again on each access.
void EnsureLoaded() {
    if (!loaded || (defaultPath && DataDir::File(Memories::kFileName) != filePath)) Memories::Load();
}

bool GirlOk(int girl) { return girl >= 0 && girl < Memories::kGirls; }

// Parses the file's text; false when it is not a whole, valid record.
bool Parse(const std::string& text, std::array<Record, Memories::kGirls>& out) {
    // With exceptions off, broken text yields a discarded value, which fails is_object like any
    // other wrong shape.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("girls") || !j["girls"].is_array() || j["girls"].size() != Memories::kGirls)
        return false;
    for (int g = 0; g < Memories::kGirls; ++g) {
        const nlohmann::json& r = j["girls"][static_cast<size_t>(g)];
        if (!r.is_object() || !r.contains("endings") || !r["endings"].is_array() || !r.contains("best") ||
            !r["best"].is_array())
            return false;
        for (const auto& e : r["endings"]) {
            if (!e.is_string()) return false;
            // A name outside the four endings rejects the whole file; a repeated one merely sets
            // its bit again.
            bool known = false;
            for (int k = 0; k < 4; ++k)
                if (e.get<std::string>() == EndingName(static_cast<EndingKind>(k))) {
                    out[static_cast<size_t>(g)].endings.set(static_cast<size_t>(k));
                    known = true;
                }
            if (!known) return false;
        }
        for (const auto& l : r["best"]) {
            // The range is tested before the bit is set, because bitset::set throws for a position
            // past its end.
            if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() >= story::kLevelCount) return false;
            out[static_cast<size_t>(g)].best.set(static_cast<size_t>(l.get<int64_t>()));
        }
    }
    return true;
}

}  // namespace

const std::string& Memories::path() { return filePath; }

bool Memories::Load(const std::string& path) {
    defaultPath = path.empty();
    filePath = defaultPath ? DataDir::File(kFileName) : path;
    // State is reset before the file is opened, so a missing or damaged file leaves empty records
    // that count as loaded. Marks not yet saved are dropped.
    records = {};
    dirty = false;
    loaded = true;
    std::ifstream in(filePath, std::ios::binary);
    if (!in) return true;  // nothing reached yet
    std::stringstream text;
    text << in.rdbuf();
    // Parse fills its output as it goes, so it gets a separate array: a failure at the second girl
    // must not leave the first one's bits in records.
    std::array<Record, kGirls> read{};
    if (!Parse(text.str(), read)) {
        Log::Error("MEMORIES: " + filePath + " is damaged; the memories start empty");
        return false;
    }
    records = read;
    return true;
}

std::string Memories::ToJson() {
    EnsureLoaded();
    nlohmann::json girls = nlohmann::json::array();
    for (const Record& r : records) {
        nlohmann::json endings = nlohmann::json::array(), best = nlohmann::json::array();
        for (int k = 0; k < 4; ++k)
            if (r.endings.test(static_cast<size_t>(k))) endings.push_back(EndingName(static_cast<EndingKind>(k)));
        // Set bits come out as ascending level numbers, so bits 0 and 5 become [0,5], the form
        // Parse reads back.
        for (int l = 0; l < story::kLevelCount; ++l)
            if (r.best.test(static_cast<size_t>(l))) best.push_back(l);
        girls.push_back({{"endings", endings}, {"best", best}});
    }
    return nlohmann::json{{"girls", girls}}.dump();
}

bool Memories::Save() {
    // filePath is empty until the first Load.
    if (!dirty || filePath.empty()) return true;
    std::string data = ToJson() + "\n";
    std::string why;
    if (!WriteFileAtomically(filePath, data, why)) {
        Log::Error("MEMORIES: saving " + filePath + " failed: " + why);
        return false;
    }
    // Lowered only after a successful write, so after a failure the next Save tries again.
    dirty = false;
    return true;
}

bool Memories::Reached(int girl, EndingKind kind) {
    EnsureLoaded();
    return GirlOk(girl) && records[static_cast<size_t>(girl)].endings.test(static_cast<size_t>(kind));
}

bool Memories::BestAnswerFound(int girl, int level) {
    EnsureLoaded();
    return GirlOk(girl) && level >= 0 && level < story::kLevelCount &&
           records[static_cast<size_t>(girl)].best.test(static_cast<size_t>(level));
}

int Memories::BestAnswers(int girl) {
    EnsureLoaded();
    return GirlOk(girl) ? static_cast<int>(records[static_cast<size_t>(girl)].best.count()) : 0;
}

void Memories::MarkEnding(int girl, EndingKind kind) {
    // Tested before any bit is touched, so a replay changes neither the records nor the file.
    if (!GirlOk(girl) || MemoryRun::active()) return;
    EnsureLoaded();
    auto& e = records[static_cast<size_t>(girl)].endings;
    if (e.test(static_cast<size_t>(kind))) return;
    e.set(static_cast<size_t>(kind));
    dirty = true;
    Log::Info(std::string("MEMORIES: girl ") + std::to_string(girl + 1) + " reached the " + EndingName(kind) + " ending");
    Save();
}

void Memories::MarkBestAnswer(int girl, int level) {
    if (!GirlOk(girl) || level < 0 || level >= story::kLevelCount || MemoryRun::active()) return;
    EnsureLoaded();
    auto& b = records[static_cast<size_t>(girl)].best;
    if (b.test(static_cast<size_t>(level))) return;
    b.set(static_cast<size_t>(level));
    dirty = true;
    Save();
}

void Memories::Clear() {
    // With dirty lowered, a following Save writes nothing, and the file keeps its old content
    // until a new mark is saved.
    records = {};
    dirty = false;
}

}  // namespace kemora
