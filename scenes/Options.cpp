// The flag table and the parser: each value is checked against its flag's type once, here.
#include "scenes/Options.h"

#include <charconv>
#include <sstream>

namespace kemora {
namespace {

// The whole string must be the number: from_chars stops at the first character it cannot use, so
// for "12x" p stops before the end and the result is false, although out already holds 12. It
// skips no leading spaces and takes no sign here, so " 5", "+5" and "-5" fail, as does a value
// above the 64-bit range.
bool ParseUnsigned(const std::string& s, uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// As ParseUnsigned, but a leading minus is accepted, so "-3" gives -3 while "+3" fails. Only the
// form and the 64-bit range are checked, not the range a particular flag expects.
bool ParseInteger(const std::string& s, int64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// Zero passes; a negative number or NaN fails the last comparison.
bool ParseSeconds(const std::string& s, double& out) {
    try {
        // stod accepts trailing text, so used is compared with the length: "5s" reads 5 with used
        // at 1 of 2 characters and is refused.
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && out >= 0;
    } catch (...) {
        // stod throws both for text that is no number, the empty string included, and for a value
        // out of double's range; both become a plain refusal.
        return false;
    }
}

// The built-in flags fill Options' own fields; a false return is a usage error.
using Store = bool (*)(Options&, const std::string&);

// The name is written without its dashes. The store is a plain function pointer, so the lambdas in
// the table cannot capture anything; all they work on comes in as arguments, and a switch gets an
// empty string as its value.
struct BuiltIn {
    const char* name;
    Store store;
};

// Each name also needs its row in Flags(), because ParseOptions looks there first and refuses a
// name it does not find. Switch stores return the assigned true, which doubles as success. Stores
// run in command-line order, so with "--mobile --platform pc" the platform ends as pc.
const BuiltIn kBuiltIns[] = {
    {"headless", [](Options& o, const std::string&) { return o.headless = true; }},
    {"prefs", [](Options& o, const std::string&) { return o.printPrefs = true; }},
    {"version", [](Options& o, const std::string&) { return o.version = true; }},
    {"help", [](Options& o, const std::string&) { return o.help = true; }},
    {"mobile", [](Options& o, const std::string&) { o.platform = "android"; return true; }},
    {"desktop", [](Options& o, const std::string&) { o.platform = "pc"; return true; }},
    {"data-dir", [](Options& o, const std::string& v) { o.dataDir = v; return !v.empty(); }},
    {"log", [](Options& o, const std::string& v) { o.logFile = v; return !v.empty(); }},
    {"platform", [](Options& o, const std::string& v) { o.platform = v; return true; }},
    {"seed",
     [](Options& o, const std::string& v) {
         uint64_t n = 0;
         // Parsing goes into a local, so a refused value never reaches the options.
         if (!ParseUnsigned(v, n)) return false;
         o.seed = n;
         return true;
     }},
    {"seconds",
     [](Options& o, const std::string& v) {
         double s = 0;
         if (!ParseSeconds(v, s)) return false;
         o.seconds = s;
         return true;
     }},
};

// Null means the flag is not built in, and ParseOptions then keeps its words in given instead.
const BuiltIn* BuiltInNamed(const std::string& name) {
    for (const BuiltIn& b : kBuiltIns)
        if (name == b.name) return &b;
    return nullptr;
}

// The returned pointer stays valid for the whole run, since the table behind Flags() is static and
// const. Null makes ParseOptions report an unknown option.
const FlagSpec* FlagNamed(const std::string& name) {
    for (const FlagSpec& f : Flags())
        if (name == f.name) return &f;
    return nullptr;
}

// How many arguments after the flag belong to it. Text, Integer and Choice share the last case, so
// a new FlagType takes one word unless it is added here.
int WordCount(FlagType t) { return t == FlagType::Switch ? 0 : t == FlagType::Pair ? 2 : 1; }

}  // namespace

// Adding a flag is one line here; a run mode then reads it with Has, Text, Integer or Pair.
const std::vector<FlagSpec>& Flags() {
    // Rows give name, type, value names, help, choices and error text, and Usage prints them in
    // this order. A Text row has no check of its own: seed and seconds are checked by their
    // stores, while a word such as the one for "at" is kept as typed for its reader to convert.
    static const std::vector<FlagSpec> kFlags = {
        // The program's own flags (they fill Options' fields).
        {"headless", FlagType::Switch, "", "no window and no audio device; fixed 1/60 s steps, as fast as possible"},
        {"data-dir", FlagType::Text, "DIR", "persistent data folder (default $XDG_DATA_HOME/kemora)", {}, "--data-dir needs a folder"},
        {"seed", FlagType::Text, "N", "seed of the random generator", {}, "--seed needs a number"},
        {"seconds", FlagType::Text, "S", "quit after S seconds of game time", {}, "--seconds needs a number of seconds"},
        {"frame-step", FlagType::Text, "S", "advance every frame by S seconds, drawn as fast as possible (a slow machine: 0.1)", {},
         "--frame-step needs a number of seconds above 0"},
        {"prefs", FlagType::Switch, "", "print the preference store as one JSON object and exit"},
        {"log", FlagType::Text, "FILE", "also write the log to FILE", {}, "--log needs a file"},
        {"platform", FlagType::Choice, "P", "android, ios or pc (default pc)", {"android", "ios", "pc"}, "--platform takes android, ios or pc"},
        {"mobile", FlagType::Switch, "", "same as --platform android"},
        {"desktop", FlagType::Switch, "", "same as --platform pc"},
        {"version", FlagType::Switch, "", "print the version and exit"},
        {"help", FlagType::Switch, "", "print this help and exit"},
        // The showcase scene.
        {"showcase", FlagType::Switch, "", "start in the showcase scene (widgets, 3D, text, sounds)"},
        // The windowed run.
        {"screenshot-after", FlagType::Pair, "S FILE", "save a PNG of the window S seconds after start (needs a window)"},
        {"window", FlagType::Text, "WxH", "start with a window of this size, e.g. --window 1920x1080"},
        {"fullscreen", FlagType::Switch, "", "start fullscreen (F11 or Alt+Enter toggles; stored)"},
        // The settings panel's developer tools.
        {"dev", FlagType::Switch, "", "developer tools: the settings panel's progress loader; content edits reload in a level (F5 at once)"},
        // Start anywhere (writers, testers): a scratch copy of the store, never the real one.
        {"level", FlagType::Integer, "N", "start in level N (the store is a scratch copy: the real one is never written)", {}, "--level takes a level number"},
        {"at", FlagType::Text, "T", "with --level: start T seconds into the level's timeline", {}, "--at needs seconds"},
        {"hearts", FlagType::Integer, "H", "with --level: the heart score stored at the level's start", {}, "--hearts takes a heart score"},
        // The story's run modes: the content checker and the automated player.
        {"check-content", FlagType::Switch, "", "check the level content and exit (status 1 on any problem)"},
        {"check-staging", FlagType::Switch, "",
         "play every level for each girl and branch at 10 Hz and report overlaps, sitting on air, dropped props, speakers off screen, sliding feet; exit (status 1 on any)"},
        {"content-dir", FlagType::Text, "DIR", "read all content (levels, places, characters, sounds, text tables) from DIR"},
        {"autoplay", FlagType::Choice, "STRATEGY", "play the story automatically: best, right (the first right answer shown), wrong, random or flavour (the answer worded in her flavour)",
         {"best", "right", "wrong", "random", "flavour"}, "--autoplay takes best, right, wrong, random or flavour"},
        {"girl", FlagType::Integer, "G", "with --autoplay or --level: the girl played, 1 to 3 (stored as GIRL_TYPE)", {}, "--girl takes 1, 2 or 3"},
        {"until-level", FlagType::Integer, "N", "with --autoplay: stop once the stored level reaches N", {}, "--until-level takes a level number"},
        {"autoplay-answers", FlagType::Text, "LIST",
         "with --autoplay: take these answers at these levels, level:answer pairs from 1 (e.g. 1:3,13:2)", {},
         "--autoplay-answers needs level:answer pairs"},
        {"autoplay-choices", FlagType::Text, "LIST",
         "with --autoplay: at the listed levels' smaller choices take this option, level:option pairs from 1 (default: the first; random play: any)", {},
         "--autoplay-choices needs level:option pairs"},
        {"autoplay-runner", FlagType::Choice, "STYLE", "with --autoplay: play fall points by jumping (jump, default) or skip",
         {"jump", "skip"}, "--autoplay-runner takes jump or skip"},
        {"reading", FlagType::Choice, "MODE", "how lines are read: fast (no holds, the default headless), auto (holds until read), tap",
         {"fast", "auto", "tap"}, "--reading takes fast, auto or tap"},
        {"autoplay-ads", FlagType::Choice, "HOW",
         "with --autoplay on a phone build: watch rewarded offers to their reward (watch) or decline them (decline, default)",
         {"watch", "decline"}, "--autoplay-ads takes watch or decline"},
        {"autoplay-ending", FlagType::Choice, "WHERE",
         "with --until-ending: stop at the closing panel (stay, default), press its Home and stop in the menu (home), "
         "or leave it alone until --seconds runs out (wait)",
         {"stay", "home", "wait"}, "--autoplay-ending takes home, stay or wait"},
        {"until-ending", FlagType::Switch, "",
         "with --autoplay: stop when the closing panel shows and print its ending (alone, bad, good, best)"},
    };
    return kFlags;
}

// Gives the first word as typed, for Integer and Choice flags too. Built-in flags never enter
// given, so asking for "log" finds nothing; read the field instead. A switch has no words and also
// gives nullopt.
std::optional<std::string> Options::Text(const std::string& name) const {
    auto it = given.find(name);
    if (it == given.end() || it->second.words.empty()) return std::nullopt;
    return it->second.words.front();
}

// Meant for Integer flags only: the parser fills this number for no other type, and the type is
// not checked here.
std::optional<int64_t> Options::Integer(const std::string& name) const {
    auto it = given.find(name);
    if (it == given.end()) return std::nullopt;
    return it->second.integer;
}

std::optional<std::pair<std::string, std::string>> Options::Pair(const std::string& name) const {
    auto it = given.find(name);
    if (it == given.end() || it->second.words.size() != 2) return std::nullopt;
    return std::make_pair(it->second.words[0], it->second.words[1]);
}

std::string Usage() {
    std::ostringstream u;
    u << "usage: kemora [options]\n";
    for (const FlagSpec& f : Flags()) {
        std::string left = std::string("--") + f.name + (*f.valueNames ? std::string(" ") + f.valueNames : "");
        // Pads only, since resize would cut a longer text: "--level N" grows from 9 to 20
        // characters, while "--screenshot-after S FILE" keeps its 25 and pushes its help text to
        // the right.
        if (left.size() < 20) left.resize(20, ' ');
        u << "  " << left << "  " << f.help << "\n";
    }
    return u.str();
}

// Expects the arguments without the program name, which would be refused as unexpected. The first
// error ends the parse, and the result then still holds what earlier flags stored.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&](const std::string& msg) {
        r.ok = false;
        r.error = msg;
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0 && a != "-h") return fail("unexpected argument " + a);
        // No "=" form exists: "--level=3" looks up the name "level=3" and ends as an unknown
        // option.
        const std::string name = a == "-h" ? "help" : a.substr(2);
        const FlagSpec* spec = FlagNamed(name);
        if (!spec) return fail("unknown option " + a);
        // Uses the row's own message, or builds one from its value names, as in "--window needs
        // WxH".
        auto badValue = [&] {
            return fail(*spec->error ? std::string(spec->error)
                                     : "--" + name + " needs " + (*spec->valueNames ? spec->valueNames : "a value"));
        };
        FlagValue value;
        for (int k = 0; k < WordCount(spec->type); ++k) {
            if (i + 1 >= args.size()) return badValue();
            // The next argument is taken whatever it looks like, so "--hearts -3" works, and
            // "--log --help" names a file "--help". Advancing i keeps the outer loop from reading
            // the word as a flag.
            value.words.push_back(args[++i]);
        }
        const std::string word = value.words.empty() ? std::string() : value.words.front();
        if (spec->type == FlagType::Integer && !ParseInteger(word, value.integer)) return badValue();
        if (spec->type == FlagType::Choice) {
            // The match is exact and case-sensitive. It runs before any store, which is why the
            // platform store accepts its word unchecked.
            bool listed = false;
            for (const std::string& c : spec->choices) listed = listed || c == word;
            if (!listed) return badValue();
        }
        if (const BuiltIn* b = BuiltInNamed(name)) {
            if (!b->store(o, word)) return badValue();
        } else {
            // A repeated flag replaces its earlier value, so the last one counts.
            o.given[name] = std::move(value);
        }
    }
    return r;
}

}  // namespace kemora
