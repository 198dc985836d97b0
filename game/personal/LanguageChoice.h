// The interface language at start: the one last chosen on a language button (stored under
// "Language"), else on a fresh install the system's: Vietnamese for a "vi*" locale, English
// otherwise.
#pragma once
#include <string>

namespace kemora {

// The language name for a locale string such as "vi_VN.UTF-8" or "en_US" (empty: English).
std::string LanguageForLocale(const std::string& locale);
// The system's locale from the environment (LC_ALL, LC_MESSAGES, LANG; the first set).
std::string SystemLocale();
// Makes the stored language current, or the system locale's when none is stored.
void RestoreLanguage();

}  // namespace kemora
