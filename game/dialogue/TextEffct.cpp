// The typing bubble: avatar attachment at start, the delayed load on each enabling, the stored
// text under the bubble's "EFCT" key and the typing routine with its sounds and talking flags.
#include "game/dialogue/TextEffct.h"

#include "game/personal/TextLook.h"

#include <algorithm>

#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/dialogue/BubbleSources.h"
#include "game/dialogue/UiCopy.h"
#include "game/dialogue/Utf16Typing.h"
#include "game/sound/SoundManager.h"
#include "game/story/GameManager.h"

namespace kemora {

namespace {

constexpr double kLoadDelay = 0.02;
constexpr double kStartDelay = 0.1;
constexpr double kUnitDelay = 0.02;
constexpr size_t kSoundEvery = 6;
const glm::vec4 kGirlBubble{0xE5 / 255.0f, 0x9F / 255.0f, 0xCD / 255.0f, 1.0f};

Transform* Ancestor(Transform& t, int generations) {
    Transform* a = &t;
    for (int i = 0; i < generations && a; ++i) a = a->parent();
    return a;
}

void PlayTalk(const char* name) {
    if (SoundManager* sm = SoundManager::instance.get()) sm->PlaySFXUI(name);
}

}  // namespace

std::string TextEffct::PrefKey() const {
    return "EFCT" + std::to_string(gameObject().GetInstanceID());
}

void TextEffct::Awake() {
    // The label is found on the bubble's own object; scene content may have set it already.
    if (!text) text = GetComponent<Text>();
}

void TextEffct::Start() { SetAvatar(); }

void TextEffct::OnEnable() {
    Invoke(kLoadDelay, [this] { Load(); });
}

void TextEffct::OnDisable() {
    // Typing stops with the bubble; a flag raised for it must not stay up after it is gone.
    if (typing_) LowerFlag();
    typing_ = false;
}

void TextEffct::SetAvatar() {
    isUIwOLD_ = false;
    Text* label = text.get();
    if (!label) return;
    Transform* great = Ancestor(label->transform(), 3);
    Canvas* canvas = great ? great->gameObject().GetComponent<Canvas>() : nullptr;
    if (!canvas || canvas->renderMode != RenderMode::WorldSpace) return;
    isUIwOLD_ = true;
    if (!cangetAvatar) return;
    id = isAloneMAN ? 3 : isGirl ? 2 : 1;
    Transform* bubble = label->transform().parent();
    GameObject* templ = BubbleSources::AvatarTemplate(id);
    if (!bubble || !templ) return;
    GameObject* copy = CopyUiObject(*templ, bubble);
    if (copy) copy->transform().SetSiblingIndex(0);
}

void TextEffct::Load() {
    text = GetComponent<Text>();
    Text* label = text.get();
    if (!label) return;
    if (getTextOnUi && BubbleSources::UiPresent()) label->text = BubbleSources::AnswerChose();
    MakeText();
}

void TextEffct::MakeText() {
    Text* label = text.get();
    if (!label) return;
    if (strSave.empty()) strSave = label->text;
    const std::string key = PrefKey();
    if (!label->text.empty()) Prefs::SetString(key, label->text);
    std::string stored = Prefs::GetString(key);
    label->text.clear();
    if (!stored.empty() && gameObject().activeInHierarchy()) StartCoroutine(DelayText(strSave));
}

Routine TextEffct::DelayText(std::string tx) {
    Text* label = text.get();
    if (!label) co_return;
    if (cangetsound) {
        if (label->fontSize == 15.0f) label->fontSize = 13.0f;
        else if (label->fontSize == 25.0f) label->fontSize = 23.0f;
        Transform* parent = label->transform().parent();
        Image* bubble = parent ? parent->gameObject().GetComponent<Image>() : nullptr;
        if (isGirl) {
            if (bubble) bubble->color = kGirlBubble;
            label->color = textlook::HighContrast() ? textlook::kGirlContrastText : glm::vec4(1.0f);
        } else {
            Transform* fourth = Ancestor(label->transform(), 4);
            bool panelMest = fourth && fourth->gameObject().name == "PanelMest";
            if (bubble && !panelMest) bubble->color = glm::vec4(1.0f);
        }
    }
    co_await Wait(kStartDelay);
    label = text.get();
    if (!label) co_return;
    label->text.clear();
    typing_ = true;
    Speak();
    // Unit i is due 0.02 s * (i + 1) after typing began. The units due by the frame are all
    // shown in that frame, so the speed stays 50 units a second whatever the frame rate is.
    Utf16Typing typing(tx);
    const double begin = world().time().time;
    size_t i = 0;
    while (i < typing.units()) {
        double next = begin + kUnitDelay * double(i + 1);
        co_await Wait(next - world().time().time);
        label = text.get();
        if (!label) break;
        double since = world().time().time - begin;
        size_t due = std::min(typing.units(), static_cast<size_t>(since / kUnitDelay + 1e-6));
        for (; i < due; ++i) {
            label->text = typing.Append(i);
            if (i % kSoundEvery == 0 && cangetsound) {
                if (isGirl) PlayTalk("GERL_TALK");
                else if (boyVoid == 0) PlayTalk("Boy_TALK");
                else if (boyVoid == 1) PlayTalk("Boy_TALK1");
            }
        }
    }
    LowerFlag();
    typing_ = false;
}

void TextEffct::Speak() {
    raised_ = Flag::None;
    GameManager* gm = GameManager::instance.get();
    if (isGirl && cangetAvatar) {
        raised_ = Flag::Girl;
        if (gm) gm->girlIsTalking = true;
    } else if (!isGirl && cangetAvatar && isUIwOLD_) {
        raised_ = Flag::Man;
        if (gm) gm->manIsTalking = true;
    }
}

void TextEffct::LowerFlag() {
    GameManager* gm = GameManager::instance.get();
    if (gm && raised_ == Flag::Girl) gm->girlIsTalking = false;
    if (gm && raised_ == Flag::Man) gm->manIsTalking = false;
    raised_ = Flag::None;
}

}  // namespace kemora
