// The girl cards of the menu show any heart score whole on the card: the score label's text,
// fitted to its box as the renderer fits it, is never cut, and the box stays on its card.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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

TEST(MenuCards, AnyHeartScoreStaysWholeOnItsCard) {
    NullRenderer renderer;
    std::unique_ptr<TextRenderer> text = TextRenderer::Create(renderer);
    ASSERT_NE(text, nullptr) << "no font";
    for (int hearts : {0, 1250, 99999, 2147483647, -2147483647 - 1}) {
        TestWorld tw;
        Options options;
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
        auto measure = [&](std::string_view s, int px) {
            TextStyle probe = style;
            probe.size = px;
            return text->Measure(s, probe);
        };
        const int size = std::max(1, int(std::lround(label->shownSize() * unit)));
        const int minSize = label->fits() ? int(float(size) * Text::kFitMinScale) : size;
        FittedText f = FitText(label->text, size, minSize, {r.width * unit, r.height * unit}, true, measure);
        EXPECT_FALSE(f.cut) << hearts << " is cut to " << f.text;
        Setting::instance = nullptr;
    }
}

}  // namespace
}  // namespace kemora
