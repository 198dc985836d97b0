// The level format's conditional beats, answer tones, chapter cards and resume recaps: read by
// small functions the core reader calls, so the core stays as it was.
#include <nlohmann/json.hpp>

#include "scenes/level/LevelContent.h"

namespace kemora {

namespace {

using nlohmann::json;

// The match is exact and case-sensitive. The result doubles as the bit number in Beat::girls; -1
// means no such girl and must not be used as a shift.
int GirlIndex(const std::string& key) {
    for (int g = 0; g < 3; ++g)
        if (key == kGirlKeys[g]) return g;
    return -1;
}

// An absent condition gives nothing and no issue. A number written as 3.0 is refused, since JSON
// reads it as a floating-point value.
std::optional<int> Hearts(const json& b, const char* key, const std::string& file, const std::string& place,
                          std::vector<ContentIssue>& issues) {
    auto it = b.find(key);
    if (it == b.end()) return std::nullopt;
    if (!it->is_number_integer()) {
        issues.push_back({file, place, std::string("\"") + key + "\" must be a whole number of hearts"});
        return std::nullopt;
    }
    return it->get<int>();
}

}  // namespace

// A girl outside 0 to 2 skips the girl test, and without a score both heart limits are ignored.
// The range is half open: at least 3 and below 6 plays for 3, 4 and 5.
bool BeatPlays(const Beat& b, const PlayFor& who) {
    if (who.girl >= 0 && who.girl < 3 && !(b.girls & (1u << who.girl))) return false;
    if (who.hearts) {
        if (b.heartsAtLeast && *who.hearts < *b.heartsAtLeast) return false;
        if (b.heartsBelow && *who.hearts >= *b.heartsBelow) return false;
    }
    return true;
}

// Without "for" the beat keeps its default mask of 7, all three girls. ["dreamy", "mature"] gives
// 1 | 4 = 5, and a repeated name changes nothing.
void ReadBeatConditions(const json& b, Beat& beat, const std::string& file, std::vector<ContentIssue>& issues) {
    auto it = b.find("for");
    if (it != b.end()) {
        std::vector<json> names;
        if (it->is_string()) names.push_back(*it);
        else if (it->is_array()) names.assign(it->begin(), it->end());
        unsigned mask = 0;
        // An empty list is refused, as its mask of 0 would play for no girl. A value that is
        // neither text nor list also arrives here empty. One bad name discards the whole mask.
        bool ok = !names.empty();
        for (const json& n : names) {
            int g = n.is_string() ? GirlIndex(n.get<std::string>()) : -1;
            if (g < 0) ok = false;
            else mask |= 1u << g;
        }
        if (!ok) issues.push_back({file, beat.place, "\"for\" must name dreamy, humorous or mature (or a list of them)"});
        else beat.girls = mask;
    }
    beat.heartsAtLeast = Hearts(b, "heartsAtLeast", file, beat.place, issues);
    beat.heartsBelow = Hearts(b, "heartsBelow", file, beat.place, issues);
    // Equal limits are refused too: at least 3 and below 3 leaves no score.
    if (beat.heartsAtLeast && beat.heartsBelow && *beat.heartsAtLeast >= *beat.heartsBelow)
        issues.push_back({file, beat.place, "\"heartsAtLeast\" must be below \"heartsBelow\": the beat could never play"});
}

// The tone is optional, and a refused one leaves answer.tone empty. An empty text in the file is
// refused, since it names no girl.
void ReadAnswerTone(const json& a, AnswerData& answer, const std::string& file, std::vector<ContentIssue>& issues) {
    auto it = a.find("tone");
    if (it == a.end()) return;
    if (!it->is_string() || GirlIndex(it->get<std::string>()) < 0) {
        issues.push_back({file, answer.place + ".tone", "must be dreamy, humorous or mature"});
        return;
    }
    answer.tone = it->get<std::string>();
}

void ReadLevelExtras(const json& doc, LevelData& out, std::vector<ContentIssue>& issues) {
    if (auto it = doc.find("previously"); it != doc.end()) {
        if (it->is_string()) out.previously = it->get<std::string>();
        else issues.push_back({out.file, "previously", "must be a term"});
    }
    auto it = doc.find("chapter");
    if (it == doc.end()) return;
    if (!it->is_object()) {
        issues.push_back({out.file, "chapter", "must be an object with \"title\" and \"recap\""});
        return;
    }
    ChapterData& c = out.chapter;
    // Pairs each key with the field it fills, so that a missing title and a missing recap are both
    // reported.
    for (auto [key, field] : {std::pair{"title", &c.title}, std::pair{"recap", &c.recap}}) {
        auto v = it->find(key);
        if (v == it->end() || !v->is_string())
            issues.push_back({out.file, "chapter", std::string("needs \"") + key + "\", a term"});
        else
            *field = v->get<std::string>();
    }
    if (auto d = it->find("dur"); d != it->end()) {
        // A refused length leaves the default of 5 seconds in place.
        if (d->is_number() && d->get<double>() > 0) c.dur = d->get<double>();
        else issues.push_back({out.file, "chapter.dur", "must be a positive number of seconds"});
    }
    // An empty text passes the type check above without an issue, but the card counts as present
    // only when both terms are filled.
    c.present = !c.title.empty() && !c.recap.empty();
}

}  // namespace kemora
