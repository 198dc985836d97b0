// The girl card: its texts and colours from the stored progress, the portrait tint, and the
// choose routine's growth, highlight and stored choice.
#include "game/menu/GirObject.h"

#include <gtest/gtest.h>

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Builds girl cards without the menu scene, writes progress into Prefs, and checks what LoadOnmAin
// and StartChoose make of it. LoadOnmAin reads the stored values afresh on each call, so a test
// changes a key and calls it again on the same card. StartChoose runs over time, so the world has
// to be stepped before scale and highlight are read. This colour differs from white and from both
// status colours, which lets a test tell an untouched graphic from a recoloured one.
constexpr glm::vec4 kSceneColour{0.2f, 0.3f, 0.4f, 1.0f};

struct Card {
    GirObject* card;
    Text* head;
    Text* info;
    Text* name;
    Image* big;
    Image* small;
    GameObject* fx;
};

Card MakeCard(World& w, GirlType type) {
    GameObject* o = w.CreateObject("Card");
    auto text = [&](const char* n) {
        auto* t = w.CreateObject(n, &o->transform())->AddComponent<Text>();
        t->color = kSceneColour;
        return t;
    };
    auto image = [&](const char* n) {
        auto* i = w.CreateObject(n, &o->transform())->AddComponent<Image>();
        i->color = kSceneColour;
        return i;
    };
    // The braces fill Card by position, so this order has to follow the order of its fields;
    // swapping the two images would still compile and would wire the portraits the wrong way
    // round.
    Card c{o->AddComponent<GirObject>(), text("head"), text("info"), text("name"),
           image("big"), image("small"), w.CreateObject("fx", &o->transform(), false)};
    c.card->girlType = type;
    c.card->head = c.head;
    c.card->infoLevel = c.info;
    c.card->names = c.name;
    c.card->AVATAR = c.big;
    c.card->AVATARsM = c.small;
    c.card->fx = c.fx;
    return c;
}

// One row of stored progress with the status text and colour expected for it; kSceneColour in the
// last field means the card must leave the colour alone.
struct TextCase {
    int level, hearts;
    std::string text;
    glm::vec4 color;
};

TEST(GirObjectTest, CardShowsHeartsStatusAndColourByLevelAndHearts) {
    TestWorld tw;
    Card c = MakeCard(tw.world(), GirlType::humorousPersonality);
    const glm::vec4 green{6 / 255.0f, 190 / 255.0f, 11 / 255.0f, 1.0f};
    const glm::vec4 purple{201 / 255.0f, 5 / 255.0f, 194 / 255.0f, 1.0f};
    const std::string learning = Localization::Get("MMN_Đang tìm hiểu");
    // The percentage is three times the level: 1 gives 3% and 32 gives 96%. Level 0 shows no
    // status, and at level 33 the hearts decide, with 999 on the losing side and 1000 on the
    // winning one.
    const TextCase cases[] = {
        {0, 50, "", kSceneColour},
        {1, 0, learning + " (3%)", kSceneColour},
        {32, 900, learning + " (96%)", kSceneColour},
        {33, 999, "<color=red>" + Localization::Get("MMN_Chia tay") + "</color>", purple},
        {33, 1000, Localization::Get("MMN_Hành trình"), green},
        {34, 1500, Localization::Get("MMN_Đã yêu"), green},
    };
    for (const TextCase& k : cases) {
        SCOPED_TRACE("L=" + std::to_string(k.level) + " H=" + std::to_string(k.hearts));
        // All rows share one card, so the colour is put back each time; a row that expects it
        // unchanged would otherwise depend on the rows before it.
        c.info->color = kSceneColour;
        // This girl's stored number is 2, and the number is part of each progress key.
        Prefs::SetInt("LEVEL_2", k.level);
        Prefs::SetInt("HEAD_SUM_2", k.hearts);
        c.card->LoadOnmAin();
        EXPECT_EQ(c.head->text, std::to_string(k.hearts));
        EXPECT_EQ(c.info->text, k.text);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.info->color[i], k.color[i], 1e-6f);
    }
    // The other girls' keys do not leak into this card.
    Prefs::SetInt("HEAD_SUM_1", 777);
    c.card->LoadOnmAin();
    EXPECT_EQ(c.head->text, "1500");
}

TEST(GirObjectTest, PortraitsTakeFullColourFromLevelThirteen) {
    TestWorld tw;
    Card c = MakeCard(tw.world(), GirlType::mature);
    Prefs::SetInt("LEVEL_3", 12);
    c.card->LoadOnmAin();
    EXPECT_EQ(c.big->color, kSceneColour);
    EXPECT_EQ(c.small->color, kSceneColour);
    // 12 left the scene's tint in place, so 13 is the first level at which both portraits turn
    // white.
    Prefs::SetInt("LEVEL_3", 13);
    c.card->LoadOnmAin();
    EXPECT_EQ(c.big->color, glm::vec4(1.0f));
    EXPECT_EQ(c.small->color, glm::vec4(1.0f));
}

TEST(GirObjectTest, EmptyStoredNameShowsTheDefaultName) {
    TestWorld tw;
    Card c = MakeCard(tw.world(), GirlType::dreamy);
    // The key exists but holds an empty text, which has to count as no name, or the card would
    // show a blank.
    Prefs::SetString("G1_NAME", "");
    c.card->LoadOnmAin();
    EXPECT_EQ(c.name->text, Localization::Get("An Nhiên"));
    Prefs::SetString("G1_NAME", "Mây");
    c.card->LoadOnmAin();
    EXPECT_EQ(c.name->text, "Mây");
}

TEST(GirObjectTest, ChoosingGrowsLightsStoresAndShrinksOnlyTheOldChoice) {
    TestWorld tw;
    Card a = MakeCard(tw.world(), GirlType::dreamy);
    Card b = MakeCard(tw.world(), GirlType::humorousPersonality);
    Card never = MakeCard(tw.world(), GirlType::mature);
    // Every card is told which card was chosen, and each works out its own part: the chosen one
    // grows, a former choice shrinks, the others stay. Half a second is enough for the scaling to
    // end.
    auto chooseOnAll = [&](GirObject* g) {
        for (Card* c : {&a, &b, &never}) c->card->StartChoose(g);
        tw.Step(0.5);
    };
    chooseOnAll(a.card);
    EXPECT_TRUE(a.card->isChoseing);
    EXPECT_NEAR(a.card->transform().localScale.x, 1.2f, 1e-4f);
    EXPECT_TRUE(a.fx->activeSelf());
    EXPECT_EQ(Prefs::GetInt("GIRL_TYPE"), 1);

    chooseOnAll(b.card);
    EXPECT_FALSE(a.card->isChoseing);
    EXPECT_NEAR(a.card->transform().localScale.x, 1.0f, 1e-4f);
    EXPECT_FALSE(a.fx->activeSelf());
    EXPECT_NEAR(b.card->transform().localScale.x, 1.2f, 1e-4f);
    EXPECT_EQ(Prefs::GetInt("GIRL_TYPE"), 2);
    EXPECT_NEAR(never.card->transform().localScale.x, 1.0f, 1e-4f);  // never chosen, never shrunk

    // The chosen card again: its highlight goes out, nothing grows and nothing is stored.
    Prefs::SetInt("GIRL_TYPE", 3);
    chooseOnAll(b.card);
    EXPECT_TRUE(b.card->isChoseing);
    EXPECT_FALSE(b.fx->activeSelf());
    EXPECT_NEAR(b.card->transform().localScale.x, 1.2f, 1e-4f);
    EXPECT_EQ(Prefs::GetInt("GIRL_TYPE"), 3);
}

}  // namespace
}  // namespace kemora
