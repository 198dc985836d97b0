// Localization tables read from JSON files; the language names come from a small table.
#include "engine/core/Localization.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/Log.h"

namespace kemora {

// Holds the language tables and answers term lookups from them, all through one process-wide state
// with no lock of its own. Load empties that state and refills it from a folder, SetLanguage picks
// the current table, and Get and GetNumbered read from it. Tables are keyed by the language's
// name, not its code, so "English" selects a table where "en" does not. Get also writes to the
// state, since it remembers which missing terms it has warned about.
struct Localization::State {
    std::vector<Localization::Language> languages;
    std::map<std::string, std::map<std::string, std::string>> tables;  // by name
    std::string current;
    std::set<std::string> warned;
};

namespace {

using LocState = Localization::State;

LocState& L() {
    static LocState s;
    return s;
}

// A code outside the list serves as its own name, so a "de.json" is loaded and selected as "de".
std::string NameOf(const std::string& code) {
    static const std::map<std::string, std::string> names = {
        {"vi", "Vietnamese"}, {"en", "English"}, {"ja", "Japanese"}, {"ko", "Korean"},
        {"zh", "Chinese"},    {"th", "Thai"},    {"fr", "French"}};
    auto it = names.find(code);
    return it == names.end() ? code : it->second;
}

}  // namespace

// True means the text was an object, not that it had no faults: bad terms are added to `faults`
// while the good ones still reach the table. On false the table is untouched.
bool ReadTextTable(const std::string& text, const std::string& file, std::map<std::string, std::string>& table,
                   std::vector<ContentFault>& faults) {
    JsonReader r(file, faults);
    std::optional<nlohmann::json> doc = r.ParseObject(text);
    if (!doc) return false;
    for (auto& [term, value] : doc->items()) {
        if (!value.is_string()) {
            r.Fault("term " + term, "the text must be a text");
        } else if (value.get_ref<const std::string&>().size() > kMaxContentTextBytes) {
            r.Fault("term " + term, "the text is " + std::to_string(value.get_ref<const std::string&>().size()) +
                                        " bytes long (at most " + std::to_string(kMaxContentTextBytes) + ")");
        } else {
            table[term] = value.get<std::string>();
        }
    }
    return true;
}

void Localization::Load(const std::string& dir) {
    std::vector<ContentFault> faults;
    Load(dir, faults);
    for (const ContentFault& f : faults) Log::Error("LOC: " + f.Line());
}

// Clears everything first, so pointers from Table() no longer hold and the chosen language is
// lost; a caller that wants to keep it must call SetLanguage again. Faults are added to the list
// without clearing it.
void Localization::Load(const std::string& dir, std::vector<ContentFault>& faults) {
    LocState& s = L();
    s.languages.clear();
    s.tables.clear();
    s.warned.clear();
    std::error_code ec;
    std::vector<std::string> codes;
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") codes.push_back(entry.path().stem().string());
    if (ec) faults.push_back({"loc", "", "the localization folder " + dir + " cannot be read: " + ec.message()});
    // Vietnamese is the game's own language: first and current; the rest alphabetically.
    std::sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) {
        // Puts "vi" ahead of any other code: ja, vi, en becomes vi, en, ja.
        if ((a == "vi") != (b == "vi")) return a == "vi";
        return a < b;
    });
    for (const std::string& code : codes) {
        const std::string file = "loc/" + code + ".json";
        std::string text, why;
        std::map<std::string, std::string> table;
        // The tables folder sits in the content folder; no table may lead out of it.
        if (!ReadFileInside(FolderAbove(dir), dir + "/" + code + ".json", text, why)) {
            faults.push_back({file, "", why + "; skipped"});
            continue;
        }
        // A table that is no JSON object adds neither a table nor a language, so each listed
        // language has a table behind it.
        if (!ReadTextTable(text, file, table, faults)) continue;
        s.tables[NameOf(code)] = std::move(table);
        s.languages.push_back({code, NameOf(code)});
    }
    // The first language that did load: if the "vi" table was skipped and "en" is next, English
    // becomes current.
    s.current = s.languages.empty() ? "" : s.languages.front().name;
}

const std::vector<Localization::Language>& Localization::languages() { return L().languages; }
const std::string& Localization::currentLanguage() { return L().current; }

bool Localization::SetLanguage(const std::string& name) {
    // An unknown name leaves the current language as it was.
    if (!L().tables.count(name)) {
        Log::Warning("LOC: no language named " + name);
        return false;
    }
    L().current = name;
    return true;
}

std::string Localization::Get(const std::string& term) {
    LocState& s = L();
    auto t = s.tables.find(s.current);
    if (t != s.tables.end()) {
        auto it = t->second.find(term);
        if (it != t->second.end()) return it->second;
    }
    // insert reports whether the pair is new, so the warning comes once per term in each language.
    // The separator keeps the language and the term from running together into the same key as
    // another pair.
    if (s.warned.insert(s.current + "\x1f" + term).second)
        Log::Warning("LOC: no text for term \"" + term + "\" in " +
                     (s.current.empty() ? std::string("any language") : s.current));
    return term;
}

std::string Localization::GetNumbered(const std::string& term, long n, const std::string& fallback) {
    // With neither a term nor a fallback, Get still runs, so the warning is logged and the term
    // itself is returned.
    std::string text = Has(term, currentLanguage()) || fallback.empty() ? Get(term) : fallback;
    // Only the first "{n}" is replaced: "{n} of {n}" with 3 gives "3 of {n}".
    if (size_t at = text.find("{n}"); at != std::string::npos) text.replace(at, 3, std::to_string(n));
    return text;
}

bool Localization::Has(const std::string& term, const std::string& languageName) {
    auto t = L().tables.find(languageName);
    return t != L().tables.end() && t->second.count(term) > 0;
}

// Points into the live state and is good only until the next Load or Restore; null for a language
// that is not loaded.
const std::map<std::string, std::string>* Localization::Table(const std::string& languageName) {
    auto t = L().tables.find(languageName);
    return t == L().tables.end() ? nullptr : &t->second;
}

// A full copy, warned terms included, so a later Load does not alter it.
std::shared_ptr<const Localization::State> Localization::Snapshot() { return std::make_shared<const State>(L()); }

void Localization::Restore(const State& saved) { L() = saved; }

}  // namespace kemora
