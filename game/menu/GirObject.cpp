// The girl card: contents from the preference store, the swell and choose routines.
#include "game/menu/GirObject.h"

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/platform/Renderer.h"
#include "engine/ui/Graphic.h"
#include "game/menu/MainMenu.h"
#include "game/progress/GirlKeys.h"
#include "game/sound/SoundManager.h"
#include "game/story/StoryConstants.h"

namespace kemora {

namespace {

// Drives one girl card of the menu. Load and LoadOnmAin fill its labels from the preference store
// through Fill, which gets the progress text from StatusFor. The pointer handlers swell and shrink
// the card, and OnSetaminGerl plays the choice, stores it and has the menu reload. The animations
// add and subtract small scale steps, so each growth needs a matching shrink.
void PlayUi(const char* name) {
    if (SoundManager::instance) SoundManager::instance->PlaySFXUI(name);
}

void AddScale(Transform& t, float d) { t.localScale += glm::vec3(d); }

}  // namespace

// Works out the progress label. Levels below the last one return before recolour is set here,
// while finished stories go on to be judged by hearts.
GirObject::Status GirObject::StatusFor(int level, int hearts) {
    Status s;
    if (level <= 0) return s;
    if (level < story::kLastLevel) {
        // Integer part of L / 33 * 100 in single precision: 3 for L = 1, 96 for L = 32.
        float ratio = static_cast<float>(level) / static_cast<float>(story::kLastLevel);
        int percent = static_cast<int>(ratio * 100.0f);
        s.text = Localization::Get("MMN_Đang tìm hiểu") + " (" + std::to_string(percent) + "%)";
        return s;
    }
    s.recolour = true;
    if (hearts >= story::kSuccessScore) {
        // On success the last level itself has its own text, and higher levels share another; the
        // break-up text below makes no such difference.
        s.text = Localization::Get(level == story::kLastLevel ? "MMN_Hành trình" : "MMN_Đã yêu");
        s.color = Color::Hex(0x06BE0B).vec();
    } else {
        s.text = "<color=red>" + Localization::Get("MMN_Chia tay") + "</color>";
        s.color = Color::Hex(0xC905C2).vec();
    }
    return s;
}

void GirObject::LoadOnmAin() { Fill(true); }

void GirObject::Load() {
    // In the main menu scene this does nothing; LoadOnmAin is the call that fills the card there,
    // and it tints the portraits as well.
    if (world().activeSceneName() == "MainMenu") return;
    Fill(false);
}

void GirObject::Fill(bool tintPortraits) {
    const GirlKeys* keys = KeysOf(girlType);
    // A girl type without keys counts as 0 hearts and level 0, and her name is cleared further
    // down.
    int hearts = keys ? Prefs::GetInt(keys->heart) : 0;
    int level = keys ? Prefs::GetInt(keys->level) : 0;

    if (head) head->text = std::to_string(hearts);
    if (infoLevel) {
        Status s = StatusFor(level, hearts);
        infoLevel->text = s.text;
        if (s.recolour) infoLevel->color = s.color;
    }
    // The tint only ever turns portraits white; below level 13 they keep the colour they have.
    if (tintPortraits && level >= 13) {
        if (AVATAR) AVATAR->color = glm::vec4(1.0f);
        if (AVATARsM) AVATARsM->color = glm::vec4(1.0f);
    }
    if (names) {
        if (!keys) {
            names->text.clear();
        } else {
            std::string stored = Prefs::GetString(keys->name);
            names->text = stored.empty() ? Localization::Get(keys->defaultName) : stored;
        }
    }
}

void GirObject::OnMoseEnter() { StartCoroutine(Enter()); }
void GirObject::OnMoseExit() { StartCoroutine(EXit()); }

// Adds 0.05 to the scale in five steps. EXit takes off the same amount, and because both work
// relative to the current scale, they can overlap each other or the choose swell and still cancel
// out.
Routine GirObject::Enter() {
    PlayUi("MINIGAME_GET_POINT");
    for (int i = 0; i < 5; ++i) {
        co_await Wait(0.01);
        AddScale(transform(), 0.01f);
    }
}

Routine GirObject::EXit() {
    for (int i = 0; i < 5; ++i) {
        co_await Wait(0.01);
        AddScale(transform(), -0.01f);
    }
}

void GirObject::SetGir() {
    if (MainMenu::instance) MainMenu::instance->SetGir(this);
}

void GirObject::OnChoseCheck(GirObject* g) { StartChoose(g); }

void GirObject::StartChoose(GirObject* g) { StartCoroutine(OnSetaminGerl(g)); }

// Each card compares itself with the chosen card g: the chosen one swells and saves, and a
// previously chosen one shrinks back. A null g matches no card, so it only deselects.
Routine GirObject::OnSetaminGerl(Ref<GirObject> g) {
    const bool isThis = g.get() == this;
    if (isThis && !isChoseing) {
        // Set before the first wait, so a second choice of this card during the swell does not
        // start another one.
        isChoseing = true;
        PlayUi("SHOW_HEAD");
        for (int i = 0; i < 20; ++i) {
            co_await Wait(0.01);
            AddScale(transform(), 0.01f);
        }
        if (fx) fx->SetActive(true);
        int t = static_cast<int>(girlType);
        if (t >= 0 && t <= 2) {
            // The stored value is one higher than the type: types 0 to 2 are saved as 1 to 3. It
            // is written before LoadData, so the menu reloads with the new choice in place.
            Prefs::SetInt("GIRL_TYPE", t + 1);
            Prefs::Save();
        }
        if (MainMenu::instance) MainMenu::instance->LoadData();
    } else if (isThis) {
        if (fx) fx->SetActive(false);
    } else if (isChoseing) {
        isChoseing = false;
        if (fx) fx->SetActive(false);
        // Undoes the 20 steps of 0.01 from the choosing, so the step count and size must match in
        // both loops.
        for (int i = 0; i < 20; ++i) {
            co_await Wait(0.01);
            AddScale(transform(), -0.01f);
        }
    } else {
        if (fx) fx->SetActive(false);
    }
}

}  // namespace kemora
