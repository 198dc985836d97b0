// Language selection through the engine's localization tables.
#include "game/personal/BtnLanguage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "game/personal/Setting.h"

namespace kemora {

// Object names are compared with the current language exactly, so case and spelling must match the
// localization table's name.
void BtnLanguage::LoadLand() {
    if (!background) return;
    background->color = Localization::currentLanguage() == gameObject().name ? selectedColor : normalColor;
}

// The language is switched before the panel is told, because LoadLand picks each tint from
// Localization::currentLanguage().
void BtnLanguage::SetLanguage() {
    Localization::SetLanguage(gameObject().name);
    Prefs::SetString("Language", gameObject().name);
    Prefs::Save();
    if (Setting::instance) Setting::instance->SetLanguage();
}

}  // namespace kemora
