// The localized term lookup: one table per language (content/loc/<code>.json, a flat JSON
// object term -> text), the current language chosen by name. An unknown term gives the term
// itself and a warning, once per term.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ContentFile.h"

namespace kemora {

class Localization {
public:
    struct Language {
        std::string code;  // "vi"
        std::string name;  // "Vietnamese"
    };

    // Loads every table in dir; the first language listed (Vietnamese) is current. Faults of
    // the tables (a file that is not an object of texts, a term whose text is not a text) are
    // logged, or handed to `faults` when given; good terms of a table are kept.
    static void Load(const std::string& dir);
    static void Load(const std::string& dir, std::vector<ContentFault>& faults);
    static const std::vector<Language>& languages();
    static const std::string& currentLanguage();  // by name
    static bool SetLanguage(const std::string& name);
    static std::string Get(const std::string& term);
    // A text with a number in it: the term's text with "{n}" replaced by n. When the current
    // language has no such term, the fallback (which may hold "{n}" too) is used, with no warning.
    static std::string GetNumbered(const std::string& term, long n, const std::string& fallback = "");
    static bool Has(const std::string& term, const std::string& languageName);
    static const std::map<std::string, std::string>* Table(const std::string& languageName);

    // Every table and the current language as they are now, to put back with Restore after
    // tables read for a check turned out bad (the content reload checks before it keeps).
    struct State;
    static std::shared_ptr<const State> Snapshot();
    static void Restore(const State& saved);
};

// Reads one table (a flat JSON object term -> text) into `table`; false when the text is not a
// JSON object. Every term whose value is not a text is one fault and is left out.
bool ReadTextTable(const std::string& text, const std::string& file, std::map<std::string, std::string>& table,
                   std::vector<ContentFault>& faults);

}  // namespace kemora
