// The per-girl choices record in the preference store.
#include "game/progress/StoryChoices.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/ContentFile.h"
#include "game/progress/GirlKeys.h"

namespace kemora {

namespace {
constexpr int kMostLevels = 1000;      // level numbers 0..999, as the level files allow
constexpr size_t kMostFlags = 4096;    // far beyond any story; a bigger record is not ours
constexpr size_t kMostTextBytes = 256;  // an id or flag name

bool GirlOk(int girl) { return girl >= 0 && girl < 3; }

// Bytes from 0x80 up pass, so UTF-8 text is accepted; the unsigned loop variable keeps them from
// comparing as negative. Empty text is refused, so callers that allow it test for it first.
bool PlainWord(const std::string& s) {
    if (s.empty() || s.size() > kMostTextBytes) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}
}  // namespace

StoryChoices::AnswerHandler StoryChoices::onAnswer;

// These words are also the stored form: ToText writes them and VerdictFromName matches against
// them, so changing one makes records that hold the old word unreadable. The empty return is
// reached only by a value outside the enum.
const char* VerdictName(Verdict v) {
    switch (v) {
        case Verdict::best: return "best";
        case Verdict::right: return "right";
        case Verdict::wrong: return "wrong";
    }
    return "";
}

std::optional<Verdict> VerdictFromName(const std::string& word) {
    for (Verdict v : {Verdict::best, Verdict::right, Verdict::wrong})
        if (word == VerdictName(v)) return v;
    return std::nullopt;
}

const ChosenAnswer* StoryChoices::At(int level) const {
    auto it = answers.find(level);
    return it == answers.end() ? nullptr : &it->second;
}

std::string StoryChoices::ToText() const {
    // Starting from an explicit object and array matters for an empty record: it is written as
    // {"answers":{},"flags":[]}, which FromText accepts, whereas a default json value would be
    // written as null and be refused.
    nlohmann::json a = nlohmann::json::object();
    for (const auto& [level, c] : answers)
        a[std::to_string(level)] = {{"answer", c.answer}, {"id", c.id}, {"verdict", VerdictName(c.verdict)},
                                    {"text", c.text}, {"remembered", c.remembered}};
    nlohmann::json f = nlohmann::json::array();
    for (const std::string& flag : flags) f.push_back(flag);
    return nlohmann::json{{"answers", a}, {"flags", f}}.dump();
}

// All or nothing: a single bad level, answer or flag rejects the whole record, so callers never
// see a partly filled one.
std::optional<StoryChoices> StoryChoices::FromText(const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next test.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("answers") || !j["answers"].is_object() || !j.contains("flags") ||
        !j["flags"].is_array() || j["flags"].size() > kMostFlags || j["answers"].size() > static_cast<size_t>(kMostLevels))
        return std::nullopt;
    StoryChoices out;
    for (const auto& [key, v] : j["answers"].items()) {
        std::optional<int> level = ParseIntInRange(key, 0, kMostLevels - 1);
        if (!level || !v.is_object()) return std::nullopt;
        auto answer = v.find("answer");
        auto id = v.find("id");
        auto verdict = v.find("verdict");
        // The range is tested on the 64-bit value before it is narrowed to int; narrowed first,
        // 4294967297 would pass as answer 1. A position of 0 to 64 is accepted.
        if (answer == v.end() || !answer->is_number_integer() || answer->get<int64_t>() < 0 || answer->get<int64_t>() > 64)
            return std::nullopt;
        // An empty id is valid because Chosen stores one when no handler is installed.
        if (id == v.end() || !id->is_string() || (!id->get<std::string>().empty() && !PlainWord(id->get<std::string>())))
            return std::nullopt;
        if (verdict == v.end() || !verdict->is_string()) return std::nullopt;
        std::optional<Verdict> vd = VerdictFromName(verdict->get<std::string>());
        if (!vd) return std::nullopt;
        ChosenAnswer& c = out.answers[*level];
        // The last two fields start at their defaults, so a record without "text" or "remembered"
        // still loads; when present, they must have the right type.
        c = {static_cast<int>(answer->get<int64_t>()), id->get<std::string>(), *vd, "", false};
        if (auto t = v.find("text"); t != v.end()) {
            if (!t->is_string() || (!t->get<std::string>().empty() && !PlainWord(t->get<std::string>()))) return std::nullopt;
            c.text = t->get<std::string>();
        }
        if (auto r = v.find("remembered"); r != v.end()) {
            if (!r->is_boolean()) return std::nullopt;
            c.remembered = r->get<bool>();
        }
    }
    for (const auto& f : j["flags"]) {
        if (!f.is_string() || !PlainWord(f.get<std::string>())) return std::nullopt;
        out.flags.insert(f.get<std::string>());
    }
    return out;
}

StoryChoices StoryChoices::Load(int girl) {
    if (!GirlOk(girl)) return {};
    const char* key = kGirlPrefKeys[girl].choices;
    if (!Prefs::HasKey(key)) return {};
    std::optional<StoryChoices> c = FromText(Prefs::GetString(key));
    if (!c) {
        // Holds only the last key warned about, so repeated loads of one damaged record log once,
        // while damage under another key is still reported.
        static std::string warned;
        if (warned != key) Log::Warning(std::string("CHOICES: ") + key + " is damaged; her choices read as none");
        warned = key;
        return {};
    }
    return *c;
}

// False also covers a girl outside 0..2, which is refused without a log line. A failed save is
// reported after the new text has already been handed to Prefs.
bool StoryChoices::Save(int girl, const StoryChoices& choices) {
    if (!GirlOk(girl)) return false;
    Prefs::SetString(kGirlPrefKeys[girl].choices, choices.ToText());
    if (!Prefs::Save()) {
        Log::Error(std::string("CHOICES: saving ") + kGirlPrefKeys[girl].choices + " failed: " + Prefs::saveProblem());
        return false;
    }
    return true;
}

void StoryChoices::Reset(int girl) {
    if (!GirlOk(girl)) return;
    // Removing the key, rather than storing an empty text, makes the next Load take its quiet
    // "absent" path instead of warning about damage.
    Prefs::DeleteKey(kGirlPrefKeys[girl].choices);
    Prefs::Save();
    Log::Info(std::string("CHOICES: girl ") + std::to_string(girl + 1) + "'s choices start over with her story");
}

void StoryChoices::Chosen(int girl, int level, int answer, Verdict verdict) {
    if (!GirlOk(girl) || level < 0 || level >= kMostLevels || answer < 0) return;
    // An installed handler takes over completely: nothing is stored here, so it has to save the
    // choice itself.
    if (onAnswer) {
        onAnswer(girl, level, answer, verdict);
        return;
    }
    // Loading first keeps the flags and the answers of other levels; a second answer at the same
    // level replaces the first.
    StoryChoices c = Load(girl);
    c.answers[level] = {answer, "", verdict, "", false};
    Save(girl, c);
}

}  // namespace kemora
