// Builders for themed UI widgets (engine/ui/Theme.h): canvases, rounded panels, labels, pill
// buttons, sliders, toggles, text fields and images. Scene builders place them with a Place:
//
//   Canvas* canvas = ui::MakeCanvas(world, "MenuCanvas");
//   Image* card = ui::MakePanel(canvas->transform(), {.size = {600, 400}});
//   ui::MakeLabel(card->transform(), "Chọn người ấy", {.anchor = {0.5f, 1}, .position = {0, -50},
//                 .size = {560, 60}}, theme::kTitleSize);
//   ui::MakeButton(card->transform(), "Chơi", {.position = {0, -140}}, [] { ... });
//
// Every builder returns the main component; its object is named after the widget. Button,
// toggle and field texts fit their box (Text::fit); a label fits when its fit is set. Every text
// they make follows the player's text size (Text::followsReading).
#pragma once
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"

namespace kemora {
class World;
class Transform;
}

namespace kemora::ui {

// Where a widget sits in its parent: one anchor point (0..1 of the parent, y up), the offset of
// its pivot from that point and its size, in canvas units.
struct Place {
    glm::vec2 anchor{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{280.0f, theme::kButtonHeight};
    glm::vec2 pivot{0.5f};
};

enum class ButtonStyle { Primary, Secondary };

// A screen canvas scaled from the 1280 x 720 reference.
Canvas* MakeCanvas(World& world, const std::string& name, int sortingOrder = 0,
                   RenderMode mode = RenderMode::ScreenSpaceOverlay);
// An empty object with a rect (a layout group, an anchor for children).
RectTransform* MakeRect(Transform& parent, const std::string& name, const Place& place);
// A rounded panel with a soft pink border.
Image* MakePanel(Transform& parent, const Place& place, glm::vec4 color = theme::kPanel,
                 bool border = true);
// Text at least theme::kMinTextSize.
Text* MakeLabel(Transform& parent, const std::string& text, const Place& place,
                float size = theme::kBodySize, glm::vec4 color = theme::kText,
                TextAlign align = TextAlign::Center);
Button* MakeButton(Transform& parent, const std::string& text, const Place& place,
                   std::function<void()> onClick, ButtonStyle style = ButtonStyle::Primary);
Slider* MakeSlider(Transform& parent, const Place& place, float value = 0.5f,
                   std::function<void(float)> onValueChanged = {});
// A check box with its label on the right; clicking the label toggles too.
Toggle* MakeToggle(Transform& parent, const std::string& label, const Place& place, bool isOn = false,
                   std::function<void(bool)> onValueChanged = {});
InputField* MakeInput(Transform& parent, const std::string& placeholder, const Place& place,
                      std::function<void(const std::string&)> onEndEdit = {});
// A sprite image (or a plain one with sprite == nullptr); circle crops it round.
Image* MakeImage(Transform& parent, Sprite* sprite, const Place& place, bool circle = false);

// --- portrait layouts (the canvas reflows: Canvas::reflowsPortrait) -------------------------
// A canvas with portrait layouts: upright it lays out in a reference of the given size.
void Reflow(Canvas* canvas, glm::vec2 portraitReference = {720.0f, 1280.0f});
// Where a widget sits on a tall screen, in the same form as its landscape Place.
void Portrait(Component* widget, const Place& place);
// Stretched to its parent on a tall screen, inset on each side (left, bottom, right, top).
void PortraitStretch(Component* widget, glm::vec4 inset = glm::vec4(0.0f));
// Lays a page's widgets out for a tall screen by their landscape rows, top to bottom: each
// row's widgets left to right, wrapped onto the next line when the width is used up, each line
// centred. Children stretched over the page take part with their own children. The page is
// landscapeSize large in landscape; returns the height the portrait flow takes.
float FlowPortrait(Transform& page, glm::vec2 landscapeSize, float width, float gap = 14.0f);

}  // namespace kemora::ui
