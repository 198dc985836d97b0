// JSON reading and writing of the ad settings record, member names exactly as the fields.
#include "game/ads/AdmodSetup.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

namespace kemora {

// Turns an AdmodSetup into JSON text and back, with one field list, ForEachField, that both
// directions walk. ToJson runs a Writer over a copy of the record. FromJson parses the text, runs
// a Reader over a record of defaults and hands that over only when the text is a JSON object. A
// member that is absent or unusable therefore ends up at its default, not at the value the caller
// held before.
std::string AD_ID::productionInterstitialId = "ca-app-pub-0000000000000000/0000000000";

namespace {

using ojson = nlohmann::ordered_json;

// The visitor's overload is picked by the field's type, so a new field needs one line here, and
// its place in the list is its place in the output.
template <class F>
void ForEachField(F&& f, AdmodSetup& r) {
    f("timeShow", r.timeShow);
    f("curentTime", r.curentTime);
    f("firstLevelShow", r.firstLevelShow);
    f("timeReplayLoadInter", r.timeReplayLoadInter);
    f("timeReplayLoadInterBack", r.timeReplayLoadInterBack);
    f("timeReplayLoadRewar", r.timeReplayLoadRewar);
    f("timeReplayLoadRewarBack", r.timeReplayLoadRewarBack);
    f("firstLevelShowBanner", r.firstLevelShowBanner);
    f("heartReward", r.heartReward);
    f("showInterOnmenuClick", r.showInterOnmenuClick);
    f("canShowInterOnMinigameDie", r.canShowInterOnMinigameDie);
    f("continuedMiniGame", r.continuedMiniGame);
    f("showMeosLv1", r.showMeosLv1);
    f("levelShowMiniGame", r.levelShowMiniGame);
    f("canShowAvt", r.canShowAvt);
    f("canShowMiniGame", r.canShowMiniGame);
}

struct Writer {
    ojson& j;
    void operator()(const char* name, float v) { j[name] = FloatForJson(v); }
    void operator()(const char* name, int32_t v) { j[name] = v; }
    void operator()(const char* name, bool v) { j[name] = v; }
};

struct Reader {
    const nlohmann::json& j;
    bool warn = true;
    bool Present(const char* name) const { return j.contains(name); }
    void Skip(const char* name) const {
        if (warn) Log::Warning(std::string("AdmodSetup: member ") + name + " has the wrong type; default kept");
    }
    void operator()(const char* name, float& v) {
        // Must come before the lookup: operator[] on a const json object requires the key to
        // exist.
        if (!Present(name)) return;
        // A number beyond the float range would turn into infinity (and write back as null).
        const auto& m = j[name];
        if (m.is_number() && std::isfinite(m.get<double>()) && std::fabs(m.get<double>()) <= FLT_MAX)
            v = static_cast<float>(m.get<double>());
        else
            Skip(name);
    }
    void operator()(const char* name, int32_t& v) {
        if (!Present(name)) return;
        const auto& m = j[name];
        // Unsigned members are compared unsigned: 2^64-1 must not wrap to -1.
        const bool inRange = m.is_number_unsigned()
                                 ? m.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                                 : m.is_number_integer() && m.get<int64_t>() >= INT32_MIN &&
                                       m.get<int64_t>() <= INT32_MAX;
        // The parser stores non-negative integers as unsigned, so 2147483648 fails the first test,
        // while -5 passes the signed one. 5.0 is a floating-point number and is skipped.
        if (inRange)
            v = static_cast<int32_t>(m.get<int64_t>());
        else Skip(name);
    }
    void operator()(const char* name, bool& v) {
        if (!Present(name)) return;
        if (j[name].is_boolean()) v = j[name].get<bool>(); else Skip(name);
    }
};

}  // namespace

std::string AdmodSetup::ToJson() const {
    ojson j = ojson::object();
    // ForEachField takes a mutable reference because the Reader writes through it, so this const
    // method passes a copy.
    AdmodSetup copy = *this;
    ForEachField(Writer{j}, copy);
    return j.dump();
}

bool AdmodSetup::FromJson(const std::string& text, AdmodSetup& out, bool warn) {
    // The false argument turns parse exceptions off; bad text gives a discarded value, tested
    // next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    AdmodSetup fresh;
    ForEachField(Reader{j, warn}, fresh);
    out = fresh;
    return true;
}

}  // namespace kemora
