// The typing bubble: avatar attachment at start, the delayed load on each enabling, the stored
// text under the bubble's "EFCT" key and the typing routine with its sounds and talking flags.
#include "game/dialogue/TextEffct.h"

#include "game/dialogue/TextLook.h"

#include <algorithm>

#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/services/Speech.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/dialogue/BubbleSources.h"
#include "game/dialogue/LineFit.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/UiCopy.h"
#include "game/dialogue/Utf16Typing.h"
#include "game/sound/SoundManager.h"
#include "game/story/GameManager.h"

namespace kemora {

namespace {

// Types a bubble's text into its label each time the bubble is enabled. OnEnable schedules Load,
// which calls MakeText, which starts the DelayText routine; that splits the text into parts and
// types them one after another. Hurry and TapWhole act on the running routine from outside through
// hurry_, tapped_ and typing_, so the routine checks these again after its waits. IsRead judges
// the same state to tell whether the bubble may go.
constexpr double kLoadDelay = 0.02;
constexpr double kStartDelay = 0.1;
constexpr size_t kSoundEvery = 6;
const glm::vec4 kGirlBubble{0xE5 / 255.0f, 0x9F / 255.0f, 0xCD / 255.0f, 1.0f};

// Gives null when the chain of parents is shorter than asked, so callers have to test the result.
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

namespace {
// Weak references: a bubble destroyed with its world (without a disable) reads as none.
std::vector<Ref<TextEffct>>& EnabledList() {
    static std::vector<Ref<TextEffct>> list;
    return list;
}
}  // namespace

std::vector<TextEffct*> TextEffct::Enabled() {
    auto& list = EnabledList();
    // Entries of destroyed bubbles go first, so the pointers handed out below are not null.
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<TextEffct>& r) { return !r; }), list.end());
    std::vector<TextEffct*> out;
    for (auto& r : list) out.push_back(r.get());
    return out;
}

bool TextEffct::NewerWorldLineShowing(const TextEffct& line) {
    bool after = false;
    for (const Ref<TextEffct>& r : EnabledList()) {
        const TextEffct* fx = r.get();
        if (!fx) continue;
        if (fx == &line) {
            after = true;
        } else if (after && fx->showing_ && fx->isUIwOLD_) {
            return true;
        }
    }
    return false;
}

void TextEffct::OnEnable() {
    EnabledList().emplace_back(this);
    // Until the delayed load starts the typing, the bubble shows in its speaker's colours with
    // nothing written: the line's text waits here rather than flash whole for a frame.
    if (Text* label = text ? text.get() : GetComponent<Text>()) {
        if (!label->text.empty()) {
            waiting_ = label->text;
            label->text.clear();
        }
        if (cangetsound) Dress(*label);
    }
    loadPending_ = true;
    Invoke(kLoadDelay, [this] { Load(); });
}

void TextEffct::Retext(const std::string& t) {
    if (t.empty() || t == strSave) return;
    strSave = t;
    Text* label = text.get();
    if (loadPending_) {  // not typing yet: the load takes the new words
        waiting_ = t;
        return;
    }
    if (!label || !gameObject().activeInHierarchy()) {
        if (label && !label->text.empty()) label->text = t;
        if (!waiting_.empty()) waiting_ = t;
        return;
    }
    // Showing: the typing starts again in the new words.
    StopAllCoroutines();
    if (typing_) LowerFlag();
    typing_ = false;
    showing_ = false;
    label->text = t;
    MakeText();
}

void TextEffct::OnDisable() {
    loadPending_ = false;  // the load's Invoke stays; it finds the label as the enabling left it
    auto& list = EnabledList();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<TextEffct>& r) { return !r || r.get() == this; }),
               list.end());
    // Typing stops with the bubble; a flag raised for it must not stay up after it is gone.
    if (typing_) LowerFlag();
    typing_ = false;
    showing_ = false;
}

const std::string& TextEffct::partText() const {
    static const std::string none;
    return part_ < parts_.size() ? parts_[part_] : none;
}

size_t TextEffct::partUnits() const { return Utf16Typing(partText()).units(); }

// The small tolerance keeps rounding in the clock's subtraction from costing an extra frame.
bool TextEffct::wholeFor(double seconds) const {
    return showing_ && !typing_ && world().time().time - wholeSince_ >= seconds - 1e-9;
}

// Completes only the current part. It does the closing work of the typing loop itself, lowering
// the flag and starting the reading time at the moment of the call, and hurry_ tells the routine
// to leave its loop without doing that again.
bool TextEffct::Hurry() {
    if (!typing_) return false;
    hurry_ = true;
    if (Text* label = text.get()) label->text = partText();
    LowerFlag();
    typing_ = false;
    wholeSince_ = world().time().time;
    return true;
}

bool TextEffct::TapWhole() {
    if (!showing_ || typing_) return false;
    tapped_ = true;
    return true;
}

bool TextEffct::IsRead() const {
    if (!showing_) return true;
    if (typing_ || part_ + 1 < parts_.size()) return false;
    switch (ReadingSettings::Mode()) {
        case ReadingMode::Fast: return true;
        case ReadingMode::Tap: return tapped_;
        case ReadingMode::Auto: break;
    }
    Utf16Typing units(partText());
    if (tapped_) return true;
    // Read aloud, the line holds until its words have been said.
    return world().time().time - wholeSince_ >= ReadingSettings::ReadingSeconds(units.units()) - 1e-9 &&
           !Speech::Busy();
}

// The label's third ancestor must carry a world-space canvas, or the bubble gets no avatar. That
// finding is kept in isUIwOLD_, which Speak needs before it raises the man's flag, and it is set
// before the cangetAvatar test so that it holds without an avatar too.
void TextEffct::SetAvatar() {
    isUIwOLD_ = false;
    Text* label = text.get();
    if (!label) return;
    Transform* great = Ancestor(label->transform(), 3);
    Canvas* canvas = great ? great->gameObject().GetComponent<Canvas>() : nullptr;
    if (!canvas || canvas->renderMode != RenderMode::WorldSpace) return;
    isUIwOLD_ = true;
    if (!cangetAvatar) return;
    // isAloneMAN wins over isGirl: with both set the id is 3.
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
    // The text held back at enabling, unless something wrote the label since.
    loadPending_ = false;
    if (label->text.empty()) label->text = waiting_;
    waiting_.clear();
    if (getTextOnUi && BubbleSources::UiPresent()) label->text = BubbleSources::AnswerChose();
    MakeText();
}

void TextEffct::MakeText() {
    Text* label = text.get();
    if (!label) return;
    // The first text is kept because the label is cleared below and refilled piece by piece, so a
    // later enabling may find only part of it there.
    if (strSave.empty()) strSave = label->text;
    const std::string key = PrefKey();
    // An empty label does not overwrite the stored text, so a value stored earlier still lets the
    // typing start.
    if (!label->text.empty()) Prefs::SetString(key, label->text);
    std::string stored = Prefs::GetString(key);
    label->text.clear();
    if (!stored.empty() && gameObject().activeInHierarchy()) StartCoroutine(DelayText(strSave));
}

// The speaker's look: the girl's pink bubble and light text, a white bubble for the others
// (except in the message panel); two label sizes step down once.
void TextEffct::Dress(Text& label) {
    if (!dressed_) {
        dressed_ = true;
        if (label.fontSize == 15.0f) label.fontSize = 13.0f;
        else if (label.fontSize == 25.0f) label.fontSize = 23.0f;
    }
    Transform* parent = label.transform().parent();
    Image* bubble = parent ? parent->gameObject().GetComponent<Image>() : nullptr;
    // Dressed again at each typing (the bubble may have moved since): the message panel's own
    // colour is the one it had before any dressing.
    if (bubble && !bubbleColorKept_) {
        bubbleColorKept_ = true;
        bubbleColor_ = bubble->color;
    }
    if (isGirl) {
        if (bubble) bubble->color = kGirlBubble;
        label.color = textlook::HighContrast() ? textlook::kGirlContrastText : glm::vec4(1.0f);
    } else if (bubble) {
        Transform* fourth = Ancestor(label.transform(), 4);
        bool panelMest = fourth && fourth->gameObject().name == "PanelMest";
        bubble->color = panelMest ? bubbleColor_ : glm::vec4(1.0f);
    }
}

Routine TextEffct::DelayText(std::string tx) {
    Text* label = text.get();
    if (!label) co_return;
    if (cangetsound) Dress(*label);
    co_await Wait(kStartDelay);
    label = text.get();
    if (!label) co_return;
    label->text.clear();
    parts_ = splitWidth > 0 ? SplitForBubbles(tx, {splitFontSize, splitWidth, splitLines}) : std::vector<std::string>{tx};
    showing_ = true;
    for (part_ = 0; part_ < parts_.size(); ++part_) {
        const std::string& shown = parts_[part_];
        label = text.get();
        if (!label) break;
        label->text.clear();
        typing_ = true;
        hurry_ = false;
        tapped_ = false;
        Speak();
        ReadAloud(shown);
        // Unit i is due (i + 1) / speed after typing began. The units due by the frame are all
        // shown in that frame, so the speed holds whatever the frame rate is.
        const double perSecond = ReadingSettings::UnitsPerSecond();
        const double unitDelay = perSecond > 0 ? 1.0 / perSecond : 0.0;
        Utf16Typing typing(shown);
        const double begin = world().time().time;
        size_t i = 0;
        while (i < typing.units() && !hurry_) {
            if (unitDelay > 0) {
                double next = begin + unitDelay * double(i + 1);
                co_await Wait(next - world().time().time);
            }
            label = text.get();
            if (!label || hurry_) break;
            double since = world().time().time - begin;
            size_t due = unitDelay > 0 ? std::min(typing.units(), static_cast<size_t>(since / unitDelay + 1e-6))
                                       : typing.units();
            for (; i < due; ++i) {
                label->text = typing.Append(i);
                Typed(typing.CharAt(i));
                // Instant text voices its line once, not once per sixth unit in the same frame.
                if (i % kSoundEvery == 0 && cangetsound && (unitDelay > 0 || i == 0)) {
                    if (isGirl) PlayTalk("GERL_TALK");
                    else if (boyVoid == 0) PlayTalk("Boy_TALK");
                    else if (boyVoid == 1) PlayTalk("Boy_TALK1");
                }
            }
        }
        if (!hurry_) {
            LowerFlag();
            typing_ = false;
            wholeSince_ = world().time().time;
        }
        if (part_ + 1 >= parts_.size()) break;
        // The next part comes when this one has been read (or tapped); with nothing holding,
        // the parts share what is left of the bubble's time.
        const double share = std::max(0.4, (clipSeconds - (world().time().time - begin)) / double(parts_.size() - part_));
        while (true) {
            double whole = world().time().time - wholeSince_;
            ReadingMode mode = ReadingSettings::Mode();
            if (tapped_) break;
            if (mode == ReadingMode::Auto && whole >= ReadingSettings::ReadingSeconds(typing.units()) && !Speech::Busy())
                break;
            if (mode == ReadingMode::Fast && whole >= share) break;
            co_await NextFrame();
        }
    }
    if (part_ >= parts_.size() && !parts_.empty()) part_ = parts_.size() - 1;
}

// Reading aloud: each part as it starts typing, the first with the speaker's name before it.
// A new line cuts off what was being said, unless another line is still showing beside it.
void TextEffct::ReadAloud(const std::string& part) {
    if (!Speech::enabled()) return;
    std::string words = part_ == 0 && !speakerName.empty() ? speakerName + ": " + part : part;
    bool beside = false;
    for (TextEffct* other : Enabled())
        if (other != this && other->showing_) beside = true;
    Speech::Say(words, beside ? Speech::kQueue : Speech::kInterrupt);
}

void TextEffct::Speak() {
    raised_ = Flag::None;
    GameManager* gm = GameManager::instance.get();
    if (isGirl && cangetAvatar) {
        raised_ = Flag::Girl;
        if (gm) gm->girlIsTalking = true;
        if (gm) gm->girlTyped = U' ';
    } else if (!isGirl && cangetAvatar && isUIwOLD_) {
        raised_ = Flag::Man;
        if (gm) gm->manIsTalking = true;
        if (gm) gm->manTyped = U' ';
    }
}

void TextEffct::Typed(char32_t c) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (raised_ == Flag::Girl) gm->girlTyped = c;
    if (raised_ == Flag::Man) gm->manTyped = c;
}

// Clearing raised_ makes a second call harmless, which matters because typing can end by itself,
// by Hurry or by a disable.
void TextEffct::LowerFlag() {
    GameManager* gm = GameManager::instance.get();
    if (gm && raised_ == Flag::Girl) gm->girlIsTalking = false;
    if (gm && raised_ == Flag::Man) gm->manIsTalking = false;
    raised_ = Flag::None;
}

}  // namespace kemora
