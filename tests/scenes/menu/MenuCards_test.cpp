// The girl cards of the menu show any heart score whole on the card: the score label's text,
// fitted to its box as the renderer fits it, is never cut, and the box stays on its card. The
// settings' reading choices show their captions at their full size in both languages.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/platform/NullRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/render/TextFit.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/menu/GirObject.h"
#include "game/personal/Setting.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Builds the real menu scene in a test world and measures its labels with a text renderer set on a
// NullRenderer, so widths come from a font without a window. Both tests turn canvas units into
// pixels through the canvas scale before measuring, because font sizes are rounded to whole
// pixels. The first runs the score through FitText and looks at whether it was cut; the second
// measures captions directly, with no shrinking. Setting::instance outlives each world, so both
// clear it at the end of a pass, before the next world is built.
TEST(MenuCards, AnyHeartScoreStaysWholeOnItsCard) {
    NullRenderer renderer;
    std::unique_ptr<TextRenderer> text = TextRenderer::Create(renderer);
    ASSERT_NE(text, nullptr) << "no font";
    // The last value is the smallest int and the longest text, 11 characters with its sign. It is
    // written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    for (int hearts : {0, 1250, 99999, 2147483647, -2147483647 - 1}) {
        TestWorld tw;
        Options options;
        // The score is stored before the menu loads, and the label's text is compared with it
        // below, so the measurement is known to be of this number.
        Prefs::SetInt("HEAD_SUM_1", hearts);
        Prefs::SetInt("LEVEL_1", 10);
        RegisterScenes(tw.world(), options);
        tw.world().LoadSceneNow(kMenuScene);
        tw.Frames(3);
        GirObject* card = nullptr;
        for (GirObject* g : tw.world().FindObjectsOfType<GirObject>(false))
            if (g->girlType == GirlType::dreamy) card = g;
        ASSERT_TRUE(card && card->head) << hearts;
        Text* label = card->head.get();
        EXPECT_EQ(label->text, std::to_string(hearts));
        auto* rt = label->GetComponent<RectTransform>();
        Canvas* cv = rt->canvas();
        ASSERT_TRUE(cv);
        const LayoutRect r = rt->CanvasRect();
        const LayoutRect face = card->GetComponent<RectTransform>()->CanvasRect();
        EXPECT_LE(r.x + r.width, face.x + face.width + 0.5f) << hearts << ": the score's box leaves the card";
        const float unit = cv->scaleFactor();
        TextStyle style;
        style.bold = label->bold;
        // Copies the style for each call, so bold is kept while the fit tries different pixel
        // sizes.
        auto measure = [&](std::string_view s, int px) {
            TextStyle probe = style;
            probe.size = px;
            return text->Measure(s, probe);
        };
        const int size = std::max(1, int(std::lround(label->shownSize() * unit)));
        // A label that does not fit itself gets equal limits, leaving no room to shrink. Otherwise
        // the smallest size is a share of the rounded one, with the fraction dropped.
        const int minSize = label->fits() ? int(float(size) * Text::kFitMinScale) : size;
        FittedText f = FitText(label->text, size, minSize, {r.width * unit, r.height * unit}, true, measure);
        EXPECT_FALSE(f.cut) << hearts << " is cut to " << f.text;
        Setting::instance = nullptr;
    }
}

TEST(MenuCards, TheReadingChoicesShowTheirCaptionsAtFullSize) {
    NullRenderer renderer;
    std::unique_ptr<TextRenderer> text = TextRenderer::Create(renderer);
    ASSERT_NE(text, nullptr) << "no font";
    for (const char* language : {"Vietnamese", "English"}) {
        Localization::SetLanguage(language);
        TestWorld tw;
        Options options;
        RegisterScenes(tw.world(), options);
        tw.world().LoadSceneNow(kMenuScene);
        tw.Frames(2);
        ASSERT_TRUE(Setting::instance);
        // Opens the settings page first, since the search below accepts only objects active in the
        // hierarchy.
        Setting::instance->LoadSetup(false);
        tw.Frames(2);
        std::vector<std::string> names = {"ReadingLabel", "TextSpeedLabel"};
        for (int i = 0; i < 3; ++i) names.push_back("ReadingMode " + std::to_string(i));
        for (int i = 0; i < 4; ++i) names.push_back("TextSpeed " + std::to_string(i));
        for (const std::string& name : names) {
            GameObject* o = nullptr;
            for (auto& obj : tw.world().objects())
                if (obj && !obj->destroyed() && obj->name == name && obj->activeInHierarchy()) o = obj.get();
            ASSERT_TRUE(o) << name;
            // The name may belong to the text object itself or to a widget with its caption in a
            // child, so the object's own text is tried first.
            Text* label = o->GetComponent<Text>() ? o->GetComponent<Text>() : o->GetComponentInChildren<Text>(false);
            ASSERT_TRUE(label) << name;
            auto* rt = label->GetComponent<RectTransform>();
            const LayoutRect r = rt->CanvasRect();
            const float unit = rt->canvas()->scaleFactor();
            TextStyle style;
            style.bold = label->bold;
            style.size = std::max(1, int(std::lround(label->shownSize() * unit)));
            const glm::ivec2 size = text->Measure(label->text, style);
            // Half a pixel is allowed for rounding: a box 100 units wide at scale 1.5 takes a
            // caption of 150 pixels but not 151.
            EXPECT_LE(float(size.x), r.width * unit + 0.5f) << language << " " << name << ": \"" << label->text << "\" is squeezed";
        }
        Setting::instance = nullptr;
    }
    // The language is global state, so it is set back to Vietnamese for tests that run later in
    // the same process.
    Localization::SetLanguage("Vietnamese");
}

}  // namespace
}  // namespace kemora
