// Themed widget construction: objects, rect transforms, images and texts wired to the widgets.
#include "scenes/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/LocalizedText.h"

namespace kemora::ui {
namespace {

// Builds widgets as small object trees styled from the theme and hands back the main component of
// each. Child objects come from MakeObject, which pins them to one anchor point, or MakeStretched,
// which ties them to the parent's edges. The interactive builders wire up their graphics first and
// attach the caller's listener last. The portrait functions write only the rect's separate
// portrait layout and leave the landscape values alone. FlowPortrait computes its layout from
// those landscape values, so they must be final before it runs.
GameObject* MakeObject(Transform& parent, const std::string& name, const Place& place) {
    GameObject* o = parent.gameObject().world().CreateObject(name, &parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = place.anchor;
    rt->pivot = place.pivot;
    rt->anchoredPosition = place.position;
    rt->sizeDelta = place.size;
    return o;
}

// Fills the parent less an inset on both sides of each axis, which is why the inset counts twice:
// {12, 0} in a parent 280 wide leaves 280 - 24 = 256, at full height.
GameObject* MakeStretched(Transform& parent, const std::string& name, glm::vec2 inset = {0, 0}) {
    GameObject* o = parent.gameObject().world().CreateObject(name, &parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->Stretch();
    rt->sizeDelta = -2.0f * inset;
    return o;
}

void Tints(Selectable& s) {
    s.normalColor = glm::vec4(1.0f);
    s.highlightedColor = theme::kHoverTint;
    s.pressedColor = theme::kPressedTint;
    s.disabledColor = theme::kDisabledTint;
}

}  // namespace

Canvas* MakeCanvas(World& world, const std::string& name, int sortingOrder, RenderMode mode) {
    GameObject* o = world.CreateObject(name);
    o->AddComponent<RectTransform>();
    auto* c = o->AddComponent<Canvas>();
    c->renderMode = mode;
    c->sortingOrder = sortingOrder;
    return c;
}

RectTransform* MakeRect(Transform& parent, const std::string& name, const Place& place) {
    return MakeObject(parent, name, place)->GetComponent<RectTransform>();
}

Image* MakePanel(Transform& parent, const Place& place, glm::vec4 color, bool border) {
    auto* img = MakeObject(parent, "Panel", place)->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = theme::kPanelRadius;
    if (border) {
        img->outlineWidth = theme::kBorderWidth;
        img->outlineColor = theme::kPanelBorder;
    }
    return img;
}

Text* MakeLabel(Transform& parent, const std::string& text, const Place& place, float size,
                glm::vec4 color, TextAlign align) {
    auto* t = MakeObject(parent, "Label", place)->AddComponent<Text>();
    LocalizedText::Apply(*t, text);
    // A smaller request is raised to the minimum without notice, so a layout must leave room for
    // text of at least that size.
    t->fontSize = std::max(size, theme::kMinTextSize);
    t->followsReading = true;
    t->color = color;
    t->alignment = align;
    return t;
}

Button* MakeButton(Transform& parent, const std::string& text, const Place& place,
                   std::function<void()> onClick, ButtonStyle style) {
    GameObject* o = MakeObject(parent, "Button " + text, place);
    auto* bg = o->AddComponent<Image>();
    bool primary = style == ButtonStyle::Primary;
    bg->color = primary ? theme::kPrimary : theme::kSecondary;
    // Half the height is the largest radius that still gives a clean half circle at each end, so a
    // low button is capped there.
    bg->cornerRadius = std::min(theme::kButtonRadius, place.size.y * 0.5f);
    bg->outlineWidth = primary ? 0.0f : 2.0f;
    bg->outlineColor = theme::kPanelBorder;
    auto* button = o->AddComponent<Button>();
    Tints(*button);
    button->targetGraphic = bg;
    // An empty function is not attached, because calling an empty std::function throws.
    if (onClick) button->onClick.AddListener(std::move(onClick));
    auto* label = MakeStretched(o->transform(), "Text", {12, 0})->AddComponent<Text>();
    LocalizedText::Apply(*label, text);
    label->fontSize = theme::kButtonTextSize;
    label->followsReading = true;
    label->bold = true;
    label->wrap = false;
    label->fit = true;
    label->color = primary ? theme::kTextOnPrimary : theme::kText;
    return button;
}

Slider* MakeSlider(Transform& parent, const Place& place, float value,
                   std::function<void(float)> onValueChanged) {
    GameObject* o = MakeObject(parent, "Slider", place);
    // The whole rectangle takes the pointer; the track is a thinner bar inside it.
    auto* hit = o->AddComponent<Image>();
    hit->color = glm::vec4(0.0f);
    float trackH = std::min(18.0f, place.size.y);
    // The inset splits the spare height evenly above and below the bar: a slider 64 high has an 18
    // high track and an inset of 23. One only 10 high gets a track of 10 and no inset.
    GameObject* track = MakeStretched(o->transform(), "Track", {0, (place.size.y - trackH) * 0.5f});
    auto* trackImg = track->AddComponent<Image>();
    trackImg->color = theme::kTrack;
    trackImg->cornerRadius = trackH * 0.5f;
    trackImg->raycastTarget = false;
    GameObject* fill = MakeStretched(track->transform(), "Fill");
    auto* fillImg = fill->AddComponent<Image>();
    fillImg->color = theme::kPrimary;
    fillImg->cornerRadius = trackH * 0.5f;
    fillImg->raycastTarget = false;
    float knob = std::min(place.size.y, 44.0f);
    GameObject* handle = MakeObject(o->transform(), "Handle", {.anchor = {0, 0.5f}, .size = {knob, 0}});
    auto* rtHandle = handle->GetComponent<RectTransform>();
    // The height is written as a difference from the slider's own, so it comes to knob when the
    // handle's anchors span the full height: 64 high gives 44 - 64 = -20, and 64 - 20 = 44 again.
    rtHandle->sizeDelta = {knob, knob - place.size.y};
    auto* handleImg = handle->AddComponent<Image>();
    handleImg->color = theme::kPanel;
    handleImg->circle = true;
    handleImg->outlineWidth = 4.0f;
    handleImg->outlineColor = theme::kPrimaryDark;
    handleImg->raycastTarget = false;

    auto* slider = o->AddComponent<Slider>();
    Tints(*slider);
    slider->targetGraphic = handleImg;
    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->handleRect = rtHandle;
    // Set through the silent setter and before the listener is attached, so building a slider does
    // not call the caller's function. The fill and handle are already assigned at this point.
    slider->SetValueWithoutNotify(value);
    if (onValueChanged) slider->onValueChanged.AddListener(std::move(onValueChanged));
    return slider;
}

Toggle* MakeToggle(Transform& parent, const std::string& label, const Place& place, bool isOn,
                   std::function<void(bool)> onValueChanged) {
    GameObject* o = MakeObject(parent, "Toggle " + label, place);
    auto* hit = o->AddComponent<Image>();
    // The box and the check mark ignore the pointer, so this clear image, as large as the whole
    // widget, takes the clicks over them and over the gap beside them.
    hit->color = glm::vec4(0.0f);
    float box = std::min(place.size.y, 48.0f);
    GameObject* bgObj = MakeObject(o->transform(), "Background",
                                   {.anchor = {0, 0.5f}, .size = {box, box}, .pivot = {0, 0.5f}});
    auto* bg = bgObj->AddComponent<Image>();
    bg->color = theme::kPanel;
    bg->cornerRadius = 12.0f;
    bg->outlineWidth = 3.0f;
    bg->outlineColor = theme::kPrimary;
    bg->raycastTarget = false;
    GameObject* check = MakeStretched(bgObj->transform(), "Checkmark", {9, 9});
    auto* checkImg = check->AddComponent<Image>();
    checkImg->color = theme::kPrimary;
    checkImg->cornerRadius = 7.0f;
    checkImg->raycastTarget = false;
    // The text starts 14 units after the box and takes the width that is left. A toggle 400 wide
    // and 60 high has a box of 48, so its text begins at 62 and is 338 wide. The pivot on the left
    // edge makes the position the text's left end.
    auto* text = MakeObject(o->transform(), "Label",
                            {.anchor = {0, 0.5f}, .position = {box + 14, 0},
                             .size = {place.size.x - box - 14, place.size.y}, .pivot = {0, 0.5f}})
                     ->AddComponent<Text>();
    LocalizedText::Apply(*text, label);
    text->fontSize = theme::kBodySize;
    text->followsReading = true;
    text->color = theme::kText;
    text->alignment = TextAlign::Left;
    text->wrap = false;
    text->fit = true;

    auto* toggle = o->AddComponent<Toggle>();
    Tints(*toggle);
    toggle->targetGraphic = bg;
    toggle->graphic = checkImg;
    toggle->SetIsOnWithoutNotify(isOn);
    if (onValueChanged) toggle->onValueChanged.AddListener(std::move(onValueChanged));
    return toggle;
}

InputField* MakeInput(Transform& parent, const std::string& placeholder, const Place& place,
                      std::function<void(const std::string&)> onEndEdit) {
    GameObject* o = MakeObject(parent, "InputField", place);
    auto* bg = o->AddComponent<Image>();
    bg->color = theme::kPanel;
    bg->cornerRadius = theme::kFieldRadius;
    bg->outlineWidth = theme::kBorderWidth;
    bg->outlineColor = theme::kPanelBorder;
    // Hint and value go through the same helper, so they share inset, size and alignment, and
    // typed text appears exactly where the hint stood.
    auto makeText = [&](const char* name, const std::string& s, glm::vec4 color) {
        auto* t = MakeStretched(o->transform(), name, {20, 4})->AddComponent<Text>();
        t->text = s;
        t->fontSize = theme::kBodySize;
        t->followsReading = true;
        t->color = color;
        t->alignment = TextAlign::Left;
        t->wrap = false;
        t->fit = true;  // a long name shrinks, then ends in "…" (whole while it is edited)
        t->richText = false;  // typed text shows as typed
        return t;
    };
    Text* hint = makeText("Placeholder", placeholder, theme::kTextMuted);
    // Only the hint goes through localization. The value belongs to the player and must not be
    // looked up as a term.
    LocalizedText::Apply(*hint, placeholder);
    Text* value = makeText("Text", "", theme::kText);
    auto* field = o->AddComponent<InputField>();
    Tints(*field);
    field->targetGraphic = bg;
    field->textComponent = value;
    field->placeholder = hint;
    if (onEndEdit) field->onEndEdit.AddListener(std::move(onEndEdit));
    return field;
}

Image* MakeImage(Transform& parent, Sprite* sprite, const Place& place, bool circle) {
    auto* img = MakeObject(parent, "Image", place)->AddComponent<Image>();
    img->sprite = sprite;
    img->circle = circle;
    img->raycastTarget = false;
    return img;
}

// --- portrait layouts ------------------------------------------------------------------

void Reflow(Canvas* canvas, glm::vec2 portraitReference) {
    if (!canvas) return;
    canvas->reflowsPortrait = true;
    canvas->portraitReference = portraitReference;
}

// Uses the one anchor for both corners, so the widget keeps a fixed size upright. A null widget or
// one without a RectTransform is passed over silently.
void Portrait(Component* widget, const Place& place) {
    if (!widget) return;
    auto* rt = widget->gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    rt->portrait = RectLayout{place.anchor, place.anchor, place.pivot, place.position, place.size};
}

// The size shrinks by both insets of an axis, and the centre moves by half their difference. With
// left 10, bottom 20, right 30 and top 40 the position is (-10, -10) and the size delta (-40,
// -60).
void PortraitStretch(Component* widget, glm::vec4 inset) {
    if (!widget) return;
    auto* rt = widget->gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    rt->portrait = RectLayout{{0, 0}, {1, 1}, {0.5f, 0.5f},
                              {(inset.x - inset.z) * 0.5f, (inset.y - inset.w) * 0.5f},
                              {-(inset.x + inset.z), -(inset.y + inset.w)}};
}

namespace {

// Holds the landscape box used for sorting and wrapping, and the rect that receives the result.
// The rect still belongs to its object.
struct FlowItem {
    RectTransform* rt;
    float left, top, width, height;  // landscape, from the page's top-left corner (top <= 0)
};

// Gathers the page's widgets in child order. Groups stretched over the page are entered with the
// same size, since they cover the same area, so their children's coordinates compare directly with
// the page's own. Children without a RectTransform are skipped. Only stretched groups are tested
// for being hidden; a hidden widget with a single anchor still takes its place in the flow.
void CollectFlow(Transform& page, glm::vec2 size, std::vector<FlowItem>& items) {
    for (int i = 0; i < page.childCount(); ++i) {
        Transform* child = page.GetChild(i);
        auto* rt = child->gameObject().GetComponent<RectTransform>();
        if (!rt) continue;
        // The size delta must be exactly zero. A child stretched with an inset fails this test and
        // is dropped by the anchor test below, so it gets no portrait layout here.
        if (rt->anchorMin == glm::vec2(0, 0) && rt->anchorMax == glm::vec2(1, 1) && rt->sizeDelta == glm::vec2(0, 0)) {
            // A stretched group: its widgets flow with the page's; a hidden one (the developer
            // tools without --dev) takes no room.
            if (child->gameObject().activeSelf()) CollectFlow(*child, size, items);
            continue;
        }
        if (rt->anchorMin != rt->anchorMax) continue;
        // Anchor and offset give the pivot's point from the bottom-left corner; the pivot and size
        // then lead to the box's left and top edges. On a 1280 x 720 page a 560 x 60 label with
        // anchor (0.5, 1), offset (0, -50) and centred pivot is at (640, 670), so left is 360 and
        // top is 670 + 30 - 720 = -20.
        const glm::vec2 at = rt->anchorMin * size + rt->anchoredPosition;
        const float left = at.x - rt->pivot.x * rt->sizeDelta.x;
        const float top = at.y + (1.0f - rt->pivot.y) * rt->sizeDelta.y - size.y;
        items.push_back({rt, left, top, rt->sizeDelta.x, rt->sizeDelta.y});
    }
}

}  // namespace

// Collects the widgets, groups them into rows, breaks each row into lines and writes a portrait
// layout for each widget. y starts at the top of the page and falls with each line.
float FlowPortrait(Transform& page, glm::vec2 landscapeSize, float width, float gap) {
    std::vector<FlowItem> items;
    CollectFlow(page, landscapeSize, items);
    // Rows by the landscape centre line, top first; left to right inside a row.
    auto centre = [](const FlowItem& f) { return f.top - f.height * 0.5f; };
    std::stable_sort(items.begin(), items.end(), [&](const FlowItem& a, const FlowItem& b) {
        if (std::abs(centre(a) - centre(b)) > 12.0f) return centre(a) > centre(b);
        return a.left < b.left;
    });
    float y = 0.0f;
    size_t i = 0;
    while (i < items.size()) {
        // Compared with the row's first widget, not with the previous one, so small steps cannot
        // add up: centres at 0, -10 and -20 in that order put the third in a new row.
        size_t rowEnd = i + 1;
        while (rowEnd < items.size() && std::abs(centre(items[rowEnd]) - centre(items[i])) <= 12.0f) ++rowEnd;
        // Lines of the row: as many widgets as fit side by side.
        size_t lineStart = i;
        while (lineStart < rowEnd) {
            size_t lineEnd = lineStart;
            float used = 0.0f, tallest = 0.0f;
            while (lineEnd < rowEnd) {
                float w = std::min(items[lineEnd].width, width);
                // The first widget of a line is taken without this test, so each line holds at
                // least one and the loop always moves on. With width 680 and gap 14, three widgets
                // of 300 use 300, then 614; the third would need 928 and goes to the next line.
                if (lineEnd > lineStart && used + gap + w > width) break;
                used += (lineEnd > lineStart ? gap : 0.0f) + w;
                tallest = std::max(tallest, items[lineEnd].height);
                ++lineEnd;
            }
            // Half of the unused width goes on each side: a line using 614 of 680 starts at 33.
            float x = (width - used) * 0.5f;
            for (size_t k = lineStart; k < lineEnd; ++k) {
                FlowItem& f = items[k];
                float w = std::min(f.width, width);
                // Each widget keeps its pivot; its centre sits on the line's centre line.
                glm::vec2 centreAt{x + w * 0.5f, y - tallest * 0.5f};
                // Anchored to the page's top-left corner, with the position moved from the centre
                // to the widget's own pivot. A widget 200 wide with its centre at x 133 and a
                // pivot of 0 gets 133 - 100 = 33, its left edge.
                f.rt->portrait = RectLayout{{0, 1}, {0, 1}, f.rt->pivot,
                                            centreAt + (f.rt->pivot - glm::vec2(0.5f)) * glm::vec2(w, f.height),
                                            {w, f.height}};
                x += w + gap;
            }
            y -= tallest + gap;
            lineStart = lineEnd;
        }
        i = rowEnd;
    }
    // Each line also took off a gap, so the height includes one gap below the last line. A page
    // with no widgets gives zero.
    return -y;
}

}  // namespace kemora::ui
