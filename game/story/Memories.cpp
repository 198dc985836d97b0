// The memories file: {"girls":[{"endings":["good"],"best":[0,5]},...]}, read with every value
// checked, written whole and atomically.
#include "game/story/Memories.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/DataDir.h"
#include "engine/core/KeptFile.h"
#include "engine/core/Log.h"
#include "engine/core/SaveWriter.h"
#include "game/story/MemoryRun.h"
#include "game/story/StoryConstants.h"

namespace kemora {

namespace {

struct Record {
    std::bitset<4> endings;
    std::bitset<story::kLevelCount> best;
    // Ending names this build does not know (a newer build may write them): kept and written back.
    std::vector<std::string> otherEndings;
};

constexpr std::size_t kMaxFileBytes = 1u << 20;
constexpr std::size_t kMaxOtherEndings = 16;
constexpr std::size_t kMaxEndingName = 64;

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

// Reads what it can of the file's text, entry by entry. `damage` names the first thing that was
// left out (empty when the record was whole); false when nothing in it could be read at all.
bool Parse(const std::string& text, std::array<Record, Memories::kGirls>& out, std::string& damage) {
    auto note = [&](const std::string& what) {
        if (damage.empty()) damage = what;
    };
    nlohmann::json j;
    if (!nlohmann::json::accept(text)) {
        // Not one whole JSON text: read the first value and leave what follows it.
        nlohmann::detail::json_sax_dom_parser<nlohmann::json> sax(j, false);
        if (!nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, false) || j.is_discarded())
            return false;
        note("text after the record");
    } else {
        j = nlohmann::json::parse(text, nullptr, false);
    }
    if (!j.is_object() || !j.contains("girls") || !j["girls"].is_array()) return false;
    const nlohmann::json& girls = j["girls"];
    if (girls.size() != Memories::kGirls) note("a list of " + std::to_string(girls.size()) + " girls");
    for (size_t g = 0; g < girls.size() && g < static_cast<size_t>(Memories::kGirls); ++g) {
        const nlohmann::json& r = girls[g];
        const std::string who = "girl " + std::to_string(g + 1);
        if (!r.is_object()) {
            note(who + " is not a record");
            continue;
        }
        Record& rec = out[g];
        if (r.contains("endings") && r["endings"].is_array()) {
            for (const auto& e : r["endings"]) {
                if (!e.is_string()) {
                    note(who + ": an ending that is not a name");
                    continue;
                }
                const std::string name = e.get<std::string>();
                bool known = false;
                for (int k = 0; k < 4; ++k)
                    if (name == EndingName(static_cast<EndingKind>(k))) {
                        rec.endings.set(static_cast<size_t>(k));
                        known = true;
                    }
                if (known) continue;
                if (name.empty() || name.size() > kMaxEndingName || rec.otherEndings.size() >= kMaxOtherEndings)
                    note(who + ": an ending name out of bounds");
                else if (std::find(rec.otherEndings.begin(), rec.otherEndings.end(), name) == rec.otherEndings.end())
                    rec.otherEndings.push_back(name);
            }
        } else {
            note(who + ": no list of endings");
        }
        if (r.contains("best") && r["best"].is_array()) {
            for (const auto& l : r["best"]) {
                if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() >= story::kLevelCount) {
                    note(who + ": a best answer outside levels 0-" + std::to_string(story::kLevelCount - 1));
                    continue;
                }
                rec.best.set(static_cast<size_t>(l.get<int64_t>()));
            }
        } else {
            note(who + ": no list of best answers");
        }
    }
    return true;
}

}  // namespace

const std::string& Memories::path() { return filePath; }

bool Memories::Load(const std::string& path) {
    defaultPath = path.empty();
    const std::string next = defaultPath ? DataDir::File(kFileName) : path;
    SaveWriter::Wait(next);  // the last save of this file lands before it is read back
    filePath = next;
    records = {};
    dirty = false;
    loaded = true;
    KeptFileRead file = ReadKeptFile(filePath, kMaxFileBytes);
    if (file.status == KeptFileRead::Status::Missing) {
        KeptFiles::Unblock(filePath);
        return true;  // nothing reached yet
    }
    if (file.mustKeep()) {
        KeptFiles::Block(filePath, file.why, "MEMORIES");
        return false;
    }
    KeptFiles::Unblock(filePath);  // read now: what it holds is in the record, or kept aside
    std::array<Record, kGirls> read{};
    std::string damage;
    if (!file.ok() || !Parse(file.bytes, read, damage)) {
        std::string aside = SetAside(filePath, true);
        Log::Error("MEMORIES: " + Log::Escaped(filePath) + " is damaged (" +
                   (file.ok() ? std::string("nothing in it is a record") : file.why) + "); the memories start empty, " +
                   (aside.empty() ? std::string("the file could not be kept aside") : "the file is kept as " + Log::Escaped(aside)));
        return false;
    }
    records = read;
    if (damage.empty()) return true;
    // Every readable entry is kept; the file as it was is kept aside, and the record is written
    // back whole so the next start reads it clean.
    std::string aside = SetAside(filePath, false);
    Log::Error("MEMORIES: " + Log::Escaped(filePath) + " is damaged (" + damage + "); what could be read is kept, " +
               (aside.empty() ? std::string("the file could not be kept aside") : "the file as it was is kept as " + Log::Escaped(aside)));
    if (!aside.empty()) {
        dirty = true;
        Save();
    }
    return false;
}

std::string Memories::ToJson() {
    EnsureLoaded();
    nlohmann::json girls = nlohmann::json::array();
    for (const Record& r : records) {
        nlohmann::json endings = nlohmann::json::array(), best = nlohmann::json::array();
        for (int k = 0; k < 4; ++k)
            if (r.endings.test(static_cast<size_t>(k))) endings.push_back(EndingName(static_cast<EndingKind>(k)));
        for (const std::string& name : r.otherEndings) endings.push_back(name);
        for (int l = 0; l < story::kLevelCount; ++l)
            if (r.best.test(static_cast<size_t>(l))) best.push_back(l);
        girls.push_back({{"endings", endings}, {"best", best}});
    }
    return nlohmann::json{{"girls", girls}}.dump();
}

namespace {
// A file kept because it could not be read at start is read again before a save: once it can
// be read, what it holds joins the record (memories only ever add up) and saving goes on.
bool ReadBlockedFileAgain() {
    KeptFileRead file = ReadKeptFile(filePath, kMaxFileBytes);
    if (file.mustKeep()) return false;  // still not readable: still kept as it is
    std::array<Record, Memories::kGirls> read{};
    std::string damage;
    if (file.ok() && Parse(file.bytes, read, damage)) {
        if (!damage.empty()) SetAside(filePath, false);
        for (size_t g = 0; g < read.size(); ++g) {
            records[g].endings |= read[g].endings;
            records[g].best |= read[g].best;
            for (const std::string& name : read[g].otherEndings)
                if (std::find(records[g].otherEndings.begin(), records[g].otherEndings.end(), name) ==
                    records[g].otherEndings.end())
                    records[g].otherEndings.push_back(name);
        }
    } else if (file.status != KeptFileRead::Status::Missing) {
        SetAside(filePath, true);  // nothing in it can be read: kept aside whole
    }
    KeptFiles::Unblock(filePath);
    Log::Info("MEMORIES: " + Log::Escaped(filePath) + " can be read again; what it holds is kept and saving goes on");
    return true;
}
}  // namespace

bool Memories::Save() {
    if (!dirty || filePath.empty()) return true;
    if (KeptFiles::IsBlocked(filePath) && !ReadBlockedFileAgain()) return false;
    std::string data = ToJson() + "\n";
    std::string why;
    if (!SaveWriter::Write(filePath, std::move(data), "MEMORIES", why)) return false;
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
