// The typing bubble in a small assembled level: sounds per sixth unit by speaker and voice,
// avatar copy and talking flags by canvas kind, the chosen answer spoken back, the stored key,
// colours and font adjustments, and whole characters while typing Vietnamese and emoji.
#include "game/dialogue/TextEffct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Theme.h"
#include "game/dialogue/Utf16Typing.h"
#include "game/dialogue/TextLook.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"
#include "tests/support/SoundRig.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// canvas -> holder -> bubble (image) -> label (text + TextEffct): the label's great-grandparent
// carries the canvas.
struct Bubble {
    GameObject* canvas;
    GameObject* holder;
    GameObject* bubble;
    GameObject* label;
    Text* text;
    TextEffct* effect;
};

// Each test gets a fresh world holding a GameManager, whose talking flags the tests read, and a
// UImanager with three avatar templates. Bubbles from Make are then driven only by stepping that
// world, so expectations are tied to world time.
class TextEffctTest : public ::testing::Test {
protected:
    TextEffctTest() : sounds(tw.world()) {
        World& w = tw.world();
        gm = w.CreateObject("GameManager")->AddComponent<GameManager>();
        GameObject* uiObj = w.CreateObject("UImanager");
        ui = uiObj->AddComponent<UImanager>();
        // Only the first entry spells out std::pair; the list's element type is deduced from it
        // and the other two braces convert to that type, so the first entry must keep its explicit
        // form.
        for (auto [field, name] : {std::pair{&ui->avatarMan, "AvatarMan"}, {&ui->avatarGir, "AvatarGirl"},
                                   {&ui->avatarManAlon, "AvatarAlone"}}) {
            GameObject* t = w.CreateObject(name, &uiObj->transform());
            t->AddComponent<RectTransform>()->sizeDelta = {40, 40};
            t->AddComponent<Image>();
            // This child lets the world-space test tell a copy of the whole template from a copy
            // of its top object alone.
            w.CreateObject("Frame", &t->transform())->AddComponent<Image>();
            *field = t;
        }
        tw.Frames(1);  // managers start; the sound pool is made
    }

    // The bubble is built inactive, configured by `setup`, then switched on as the timeline does.
    Bubble Make(RenderMode mode, const std::string& line, std::function<void(TextEffct&)> setup = {},
                const std::string& holderName = "Holder") {
        World& w = tw.world();
        Bubble b;
        b.canvas = w.CreateObject("Canvas");
        b.canvas->AddComponent<Canvas>()->renderMode = mode;
        b.holder = w.CreateObject(holderName, &b.canvas->transform());
        b.bubble = w.CreateObject("Bubble", &b.holder->transform());
        // An unusual colour, repeated as `untouched` in the colour test, so that a bubble nobody
        // recoloured can be told from a white or pink one.
        b.bubble->AddComponent<Image>()->color = {0.2f, 0.3f, 0.4f, 1.0f};
        b.label = w.CreateObject("Label", &b.bubble->transform(), false);
        b.text = b.label->AddComponent<Text>();
        b.text->text = line;
        b.effect = b.label->AddComponent<TextEffct>();
        // The text must be linked before `setup` runs, because some setups reach through `e.text`
        // to change the font size or colour.
        b.effect->text = b.text;
        if (setup) setup(*b.effect);
        b.label->SetActive(true);
        return b;
    }

    // Load after 0.02 s, start after 0.1 s, 0.02 s per unit; a little slack for frame edges.
    static double TypingTime(size_t units) { return 0.02 + 0.1 + 0.02 * double(units) + 0.05; }

    // The world must stay declared before `sounds`: members are built in declaration order, and
    // `sounds` is constructed from `tw.world()`.
    TestWorld tw;
    SoundRig sounds;
    GameManager* gm = nullptr;
    UImanager* ui = nullptr;
};

// Units count from zero, so 13 of them have the indices 0 to 12, and the multiples of six among
// those are 0, 6 and 12: three plays. A 12-unit line would end at index 11 and give only two.
// Voice 2 of the man is silent, yet his line must still be typed out in full.
TEST_F(TextEffctTest, ThirteenUnitsPlayTheVoiceOnUnitsZeroSixAndTwelve) {
    struct Case {
        bool girl;
        int boyVoid;
        const char* sound;
        int plays;
    };
    for (Case c : {Case{true, 0, "GERL_TALK", 3}, Case{false, 0, "Boy_TALK", 3},
                   Case{false, 1, "Boy_TALK1", 3}, Case{false, 2, "", 0}}) {
        sounds.Clear();
        const std::string line = "Chào em nhé!!";  // 13 UTF-16 units
        // Guards the arithmetic below: the count is in UTF-16 units, not in bytes, and the
        // accented letters take more than one byte each in UTF-8.
        ASSERT_EQ(ToUtf16(line).size(), 13u);
        Bubble b = Make(RenderMode::WorldSpace, line, [&](TextEffct& e) {
            e.isGirl = c.girl;
            e.boyVoid = c.boyVoid;
        });
        tw.Step(TypingTime(13));
        EXPECT_EQ(b.text->text, line) << "girl " << c.girl << " voice " << c.boyVoid;
        EXPECT_EQ(int(sounds.Played().size()), c.plays) << "girl " << c.girl << " voice " << c.boyVoid;
        if (c.plays) {
            // Together with the total checked above, this shows that no other sound was played in
            // this case.
            EXPECT_EQ(sounds.Count(c.sound), c.plays);
        }
        // Retires this bubble before the next case builds its own in the same world.
        b.canvas->SetActive(false);
    }
}

// The line is plain ASCII, so the byte size of the label equals the number of units typed.
TEST_F(TextEffctTest, TypesFiftyUnitsASecondAtSixtyFrames) {
    // At 60 frames a second a 0.02 s wait lasts two frames; the typing catches up instead of
    // slowing to 30 units a second.
    const std::string line(30, 'a');
    Bubble b = Make(RenderMode::WorldSpace, line, [](TextEffct& e) { e.isGirl = true; });
    // Typing begins at 0.12 s, so 0.3 s of it at 0.02 s per unit gives about 15 units, inside the
    // 12 to 16 allowed. At 30 units a second there would be only about 9, which the lower bound
    // rejects.
    tw.Step(0.02 + 0.1 + 0.3);
    size_t half = b.text->text.size();
    EXPECT_GE(half, 12u);
    EXPECT_LE(half, 16u);
    tw.Step(0.3 + 0.05);
    EXPECT_EQ(b.text->text, line);
    EXPECT_EQ(sounds.Count("GERL_TALK"), 5);  // units 0, 6, 12, 18 and 24
}

TEST_F(TextEffctTest, ScreenSpaceBubbleGetsNoAvatarAndNeverRaisesTheManFlag) {
    Bubble man = Make(RenderMode::ScreenSpaceOverlay, "Anh đây.");
    // Typing starts at 0.12 s and these eight units need until 0.28 s, so 0.2 s falls in the
    // middle of it. Checked after the end, a lowered flag would prove nothing.
    tw.Step(0.2);
    EXPECT_FALSE(man.effect->isUIwOLD());
    EXPECT_EQ(man.bubble->transform().childCount(), 1);  // only the label
    EXPECT_FALSE(gm->manIsTalking);
    tw.Step(TypingTime(8));
    EXPECT_EQ(man.text->text, "Anh đây.");

    Bubble girl = Make(RenderMode::ScreenSpaceOverlay, "Em đây mà.", [](TextEffct& e) { e.isGirl = true; });
    tw.Step(0.2);
    // Unlike the man, the girl raises her flag in screen space too, although she gets no avatar
    // copy either.
    EXPECT_TRUE(gm->girlIsTalking);
    EXPECT_EQ(girl.bubble->transform().childCount(), 1);
    tw.Step(TypingTime(10));
    EXPECT_FALSE(gm->girlIsTalking);
}

// The lone man has his own avatar and id but shares `manIsTalking` with the ordinary man. The 14
// units take until 0.4 s, so the first checks at 0.2 s see the typing under way and the later step
// sees it finished.
TEST_F(TextEffctTest, WorldSpaceBubbleCopiesTheSpeakersAvatarFirstAndRaisesTheFlagWhileTyping) {
    struct Case {
        bool girl, alone;
        const char* avatar;
        int id;
    };
    for (Case c : {Case{false, false, "AvatarMan", 1}, Case{true, false, "AvatarGirl", 2},
                   Case{false, true, "AvatarAlone", 3}}) {
        Bubble b = Make(RenderMode::WorldSpace, "Một hai ba bốn", [&](TextEffct& e) {
            e.isGirl = c.girl;
            e.isAloneMAN = c.alone;
        });
        tw.Step(0.2);
        EXPECT_TRUE(b.effect->isUIwOLD());
        EXPECT_EQ(b.effect->id, c.id);
        ASSERT_EQ(b.bubble->transform().childCount(), 2);
        // The copy has to be child 0, ahead of the label that Make had already put there.
        GameObject& copy = b.bubble->transform().GetChild(0)->gameObject();
        EXPECT_EQ(copy.name, c.avatar);
        EXPECT_NE(copy.GetComponent<Image>(), nullptr);
        EXPECT_EQ(copy.transform().childCount(), 1);  // the template's own child came along
        // Held by reference so that the check after the next step reads the manager's current
        // value, not the one from mid-typing.
        bool& flag = c.girl ? gm->girlIsTalking : gm->manIsTalking;
        EXPECT_TRUE(flag);
        tw.Step(TypingTime(14));
        EXPECT_FALSE(flag);
        // A second enabling types again but does not copy the avatar again.
        b.label->SetActive(false);
        // Switching the label off and on restarts the typing; a repeated copy would make three
        // children instead of two.
        b.label->SetActive(true);
        tw.Step(TypingTime(14));
        EXPECT_EQ(b.bubble->transform().childCount(), 2);
        b.canvas->SetActive(false);
    }
}

// The bubble still counts as world space here; turning off `cangetAvatar` takes away both the copy
// and the man's flag. The check at 0.2 s comes before the eight units are done at 0.28 s.
TEST_F(TextEffctTest, WithoutAvatarAWorldSpaceBubbleRaisesNoFlag) {
    Bubble b = Make(RenderMode::WorldSpace, "Xin chào", [](TextEffct& e) { e.cangetAvatar = false; });
    tw.Step(0.2);
    EXPECT_TRUE(b.effect->isUIwOLD());
    EXPECT_EQ(b.bubble->transform().childCount(), 1);
    EXPECT_FALSE(gm->manIsTalking);
}

TEST_F(TextEffctTest, SwitchedOffMidTypingLowersTheFlagItRaised) {
    Bubble b = Make(RenderMode::WorldSpace, "Một câu khá dài để gõ từng chữ một");
    tw.Step(0.3);
    // A fatal check, since the last expectation would pass for nothing if the flag had not been
    // up. The 34 units would run until 0.8 s.
    ASSERT_TRUE(gm->manIsTalking);
    b.label->SetActive(false);
    // No frame is stepped after the switch-off, so the flag has to fall during SetActive itself
    // and not at a later update.
    EXPECT_FALSE(gm->manIsTalking);
}

// The first load replaces the placeholder with the chosen answer and keeps it in `strSave`. A
// later change of `answerChose` must not reach a bubble that has already loaded, even when it is
// enabled again.
TEST_F(TextEffctTest, ChosenAnswerSpokenBackIsTheOneCurrentAtTheFirstLoad) {
    ui->answerChose = "Anh sẽ luôn ở bên em.";
    Bubble b = Make(RenderMode::ScreenSpaceOverlay, "placeholder", [](TextEffct& e) { e.getTextOnUi = true; });
    tw.Step(TypingTime(21));
    EXPECT_EQ(b.text->text, "Anh sẽ luôn ở bên em.");
    EXPECT_EQ(b.effect->strSave, "Anh sẽ luôn ở bên em.");

    ui->answerChose = "Một câu khác";
    b.label->SetActive(false);
    b.label->SetActive(true);
    tw.Step(TypingTime(21));
    EXPECT_EQ(b.text->text, "Anh sẽ luôn ở bên em.");
}

TEST_F(TextEffctTest, StoresTheLineUnderItsObjectKeyAndReusesIt) {
    // Counted before the bubble exists, so the one entry it adds shows up as `before + 1`; three
    // more enablings must reuse that entry.
    size_t before = Prefs::Count();
    Bubble b = Make(RenderMode::ScreenSpaceOverlay, "Trời mưa rồi.");
    tw.Step(TypingTime(13));
    const std::string key = "EFCT" + std::to_string(b.label->GetInstanceID());
    EXPECT_EQ(b.effect->PrefKey(), key);
    EXPECT_EQ(Prefs::GetString(key), "Trời mưa rồi.");
    EXPECT_EQ(Prefs::Count(), before + 1);
    for (int i = 0; i < 3; ++i) {
        b.label->SetActive(false);
        b.label->SetActive(true);
        tw.Step(TypingTime(13));
    }
    EXPECT_EQ(Prefs::Count(), before + 1);
    EXPECT_EQ(b.text->text, "Trời mưa rồi.");
}

TEST_F(TextEffctTest, EmptyLineWithNothingStoredTypesNothingAndRaisesNoFlag) {
    Bubble b = Make(RenderMode::WorldSpace, "", [](TextEffct& e) { e.isGirl = true; });
    // Well past the 0.12 s at which typing would have begun, so the silence and the lowered flag
    // are not just the start delay.
    tw.Step(0.3);
    EXPECT_FALSE(gm->girlIsTalking);
    EXPECT_FALSE(b.effect->typing());
    EXPECT_EQ(b.text->text, "");
    EXPECT_TRUE(sounds.Played().empty());
}

// Sizes 15 and 25 each lose two, while 15.5 and 32 stay as they are. The man's bubble turns white
// except under `PanelMest`, where it keeps its own colour; the girl's turns pink in both places.
TEST_F(TextEffctTest, ColoursAndFontSizesBySpeaker) {
    struct Case {
        float size, expected;
        bool girl;
        const char* holder;
        glm::vec4 bubble;
    };
    // Colours are compared for exact equality, so the expected value is written as the same
    // division by 255 instead of rounded decimals.
    const glm::vec4 pink{0xE5 / 255.0f, 0x9F / 255.0f, 0xCD / 255.0f, 1.0f};
    const glm::vec4 untouched{0.2f, 0.3f, 0.4f, 1.0f};
    for (Case c : {Case{15, 13, true, "Holder", pink}, Case{25, 23, false, "Holder", glm::vec4(1)},
                   Case{15.5f, 15.5f, false, "Holder", glm::vec4(1)}, Case{32, 32, false, "PanelMest", untouched},
                   Case{32, 32, true, "PanelMest", pink}}) {
        // The fourth ancestor of the label is the canvas's parent here: put the canvas under a
        // named panel.
        GameObject* panel = tw.world().CreateObject(c.holder);
        Bubble b = Make(RenderMode::ScreenSpaceOverlay, "Hi", [&](TextEffct& e) {
            e.isGirl = c.girl;
            e.text->fontSize = c.size;
            // Black to begin with, so the white expected on the girl's label can only come from
            // the effect.
            e.text->color = {0, 0, 0, 1};
        });
        // Counting up from the label: bubble, holder, canvas, panel. The label is already enabled
        // by now, but no frame has run, so the panel is in place before the load at 0.02 s.
        b.canvas->transform().SetParent(&panel->transform());
        tw.Step(0.2);
        EXPECT_EQ(b.text->fontSize, c.expected) << c.size;
        EXPECT_EQ(b.bubble->GetComponent<Image>()->color, c.bubble) << c.holder << " girl " << c.girl;
        if (c.girl) {
            EXPECT_EQ(b.text->color, glm::vec4(1));
        }
        panel->SetActive(false);
    }
}

// WCAG contrast of two opaque colours.
double Contrast(glm::vec4 a, glm::vec4 b) {
    // Relative luminance: each channel is made linear first, then weighted, green most. Alpha is
    // ignored, which is why both colours must be opaque.
    auto lum = [](glm::vec4 c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    double la = lum(a), lb = lum(b);
    // The lighter colour always goes on top, so the order of the arguments does not matter.
    // Results run from 1 for equal colours to 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(TextEffctTest, HighContrastBubblesReadAtFourAndAHalfToOne) {
    for (bool contrast : {false, true}) {
        // Set before the bubbles are made, so they load their colours under the setting being
        // tested.
        textlook::SetHighContrast(contrast);
        for (bool girl : {true, false}) {
            Bubble b = Make(RenderMode::ScreenSpaceOverlay, "Hi", [&](TextEffct& e) {
                e.isGirl = girl;
                e.text->color = theme::kText;
            });
            tw.Step(0.2);
            const double ratio = Contrast(b.text->color, b.bubble->GetComponent<Image>()->color);
            if (contrast) {
                EXPECT_GE(ratio, 4.5) << (girl ? "girl" : "man");
            } else if (girl) {
                // White on the girl's pink comes to about 2.1. This shows that the ordinary look
                // falls short and that the setting is what lifts the ratio.
                EXPECT_LT(ratio, 4.5) << "the girl's usual white on pink";
            }
            b.canvas->SetActive(false);
        }
    }
    // The setting is not part of the fixture, so it is put back for later tests. The checks above
    // are non-fatal, so a failure still reaches this line.
    textlook::SetHighContrast(false);
}

TEST_F(TextEffctTest, VietnameseAndEmojiTypeWholeCharacters) {
    const std::string line = "Đà Lạt 🌸 nhé 💖!";
    const auto units = ToUtf16(line);
    Bubble b = Make(RenderMode::ScreenSpaceOverlay, line);
    std::set<std::string> seen;
    for (int f = 0; f < 400; ++f) {
        // A frame of about 4 ms is far shorter than the 20 ms per unit, so no two steps fall into
        // one frame and each text shown is collected in `seen`.
        tw.Frames(1, 1.0 / 240.0);
        const std::string& shown = b.text->text;
        seen.insert(shown);
        ASSERT_EQ(line.compare(0, shown.size(), shown), 0) << "not a prefix: " << shown;
        // A label cut inside a character's bytes would still be a byte prefix of the line, so the
        // replacement character U+FFFD is looked for as well.
        for (char16_t u : ToUtf16(shown)) ASSERT_NE(u, 0xFFFD) << "broken character in " << shown;
    }
    tw.Step(TypingTime(units.size()));
    EXPECT_EQ(b.text->text, line);
    // Every code point appears in one step: the two emoji take two units but one visible step.
    size_t codePoints = 0;
    // Skips UTF-8 continuation bytes, which have the form 10xxxxxx, so a four-byte emoji counts
    // once. The line has 15 code points and 17 units, since each emoji is a surrogate pair.
    for (unsigned char ch : line) codePoints += (ch & 0xC0) != 0x80;
    EXPECT_EQ(units.size(), codePoints + 2);
    // For 15 code points that makes 16 different texts; a half-shown emoji would add another and a
    // skipped character would leave one out.
    EXPECT_EQ(seen.size(), codePoints + 1);  // plus the empty label
}

}  // namespace
}  // namespace kemora
