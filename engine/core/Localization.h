// The localized term lookup: one table per language (content/loc/<code>.json, a flat JSON
// object term -> text), the current language chosen by name. An unknown term gives the term
// itself and a warning, once per term.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace kemora {

class Localization {
public:
    struct Language {
        std::string code;  // "vi"
        std::string name;  // "Vietnamese"
    };

    // Loads every table in dir; the first language listed (Vietnamese) is current.
    static void Load(const std::string& dir);
    static const std::vector<Language>& languages();
    static const std::string& currentLanguage();  // by name
    static bool SetLanguage(const std::string& name);
    static std::string Get(const std::string& term);
    static bool Has(const std::string& term, const std::string& languageName);
    static const std::map<std::string, std::string>* Table(const std::string& languageName);
};

}  // namespace kemora
