/*
 * Chooses a language by trying the stored name, then one derived from the environment's locale,
 * and keeps the current language if neither is accepted.
 */
#include "game/personal/LanguageChoice.h"

#include <cstdlib>

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

namespace kemora {

std::string LanguageForLocale(const std::string& locale) {
    // rfind from position 0 is a prefix test: "vi_VN.UTF-8" gives Vietnamese.
    return locale.rfind("vi", 0) == 0 ? "Vietnamese" : "English";
}

std::string SystemLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "";
}

void RestoreLanguage() {
    const std::string stored = Prefs::GetString("Language");
    // A stored name that SetLanguage refuses falls through to the locale.
    if (!stored.empty() && Localization::SetLanguage(stored)) return;
    const std::string name = LanguageForLocale(SystemLocale());
    if (!Localization::SetLanguage(name)) Log::Info("LOC: keeping " + Localization::currentLanguage());
}

}  // namespace kemora
