// Bubble and ending-screen layouts over TextEffct, ShowEnding and EndGame.
#include "scenes/level/Bubbles.h"

#include "game/dialogue/NameTokens.h"
#include "game/personal/TextLook.h"

#include "engine/core/Localization.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/dialogue/LineFit.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/TextEffct.h"
#include "game/progress/KemoraData.h"
#include "game/story/EndGame.h"
#include "game/story/ShowEnding.h"
#include "game/story/StoryConstants.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {

constexpr const char* kMessageCanvas = "MessageCanvas";
// The man's bubbles stay white (the girl's turn pink when typing); others a pale cream.
const glm::vec4 kOtherBubble = theme::Rgb(0xFFF6E0);

RectTransform* Rect(GameObject& o, glm::vec2 size, glm::vec2 anchor = glm::vec2(0.5f),
                    glm::vec2 pos = glm::vec2(0.0f), glm::vec2 pivot = glm::vec2(0.5f)) {
    auto* rt = o.GetComponent<RectTransform>();
    if (!rt) rt = o.AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

Transform* MessageCanvas(Transform* stageRoot) {
    if (!stageRoot) return nullptr;
    if (Transform* t = stageRoot->Find(kMessageCanvas)) return t;
    GameObject* o = stageRoot->gameObject().world().CreateObject(kMessageCanvas, stageRoot);
    auto* c = o->AddComponent<Canvas>();
    c->renderMode = RenderMode::ScreenSpaceOverlay;
    c->sortingOrder = 5;
    o->AddComponent<RectTransform>()->Stretch();
    return &o->transform();
}

// Where a bubble sits in its holder and how it is drawn: the two bubble kinds differ only here.
struct BubbleLook {
    glm::vec2 size;
    float offsetX;      // sideways from the holder's bottom centre
    float cornerRadius;
    float labelInsetY;  // the text is 36 units narrower than the bubble and this much shorter
    float fontSize = 28;
    float offsetY = 0;  // up from the holder's bottom (room for the tail)
};

constexpr float kLabelPadX = 36.0f;
constexpr float kLineHeight = 1.18f;  // of the font size

// The bubble's size for its text: as wide as its widest wrapped line, as tall as its lines.
glm::vec2 FitSize(const std::string& text, const BubbleFit& fit, float padY) {
    int lines = 1;
    float width = fit.fontSize * 4.0f;
    for (const std::string& part : SplitForBubbles(text, fit)) {
        auto wrapped = WrapLines(part, fit.fontSize, fit.maxWidth);
        lines = std::max(lines, std::min(fit.maxLines, static_cast<int>(wrapped.size())));
        for (const std::string& l : wrapped) width = std::max(width, std::min(fit.maxWidth, EstimateTextWidth(l, fit.fontSize)));
    }
    // Slack over the measured width: the renderer wraps at whole pixels of a rounded font size.
    return {width * 1.1f + kLabelPadX + 12.0f, static_cast<float>(lines) * fit.fontSize * kLineHeight + padY + 12.0f};
}

// The bubble under `holder` and its typing label: the speaker's colour, the line's text and the
// typing effect that voices it.
TextEffct* BubbleBody(Transform& holder, const std::string& speaker, const std::string& term,
                      const BubbleLook& look) {
    World& w = holder.gameObject().world();
    const bool man = speaker == "man";
    GameObject* bubble = w.CreateObject("Bubble", &holder);
    Rect(*bubble, look.size, {0.5f, 0.0f}, {look.offsetX, look.offsetY}, {0.5f, 0.0f});
    auto* img = bubble->AddComponent<Image>();
    img->color = man ? glm::vec4(1.0f) : kOtherBubble;
    img->cornerRadius = look.cornerRadius;
    img->outlineColor = theme::kPanelBorder;
    img->outlineWidth = theme::kBorderWidth;
    img->raycastTarget = false;
    GameObject* label = w.CreateObject("Label", &bubble->transform());
    Rect(*label, look.size - glm::vec2(36.0f, look.labelInsetY));
    auto* text = label->AddComponent<Text>();
    text->fontSize = look.fontSize;
    text->color = theme::kText;
    text->text = ResolveNameTokens(Localization::Get(term));
    auto* fx = label->AddComponent<TextEffct>();
    fx->text = text;
    fx->term = term;
    fx->speakerName = SpeakerName(speaker);
    fx->isGirl = speaker == "girl";
    fx->isAloneMAN = speaker == "AlonMan";
    fx->boyVoid = man ? 0 : (speaker == "PaPa" || speaker == "AlonMan" || speaker == "CoupleMan") ? 1 : 2;
    return fx;
}

// Keeps a world bubble inside the screen's safe area: when the speaker stands near an edge the
// bubble slides sideways (its tail stays over the speaker).
class BubbleSafeArea : public Component {
public:
    Ref<RectTransform> slide, name;  // the bubble and the speaker's name, moved in canvas units
    float halfWidth = 0;       // the bubble's half width, canvas units
    float top = 0;             // the top of the name over the bubble, canvas units above the canvas bottom
    float bottom = 0;          // the canvas bottom below the object (a world canvas is centred on it)
    glm::vec2 restBubble{0.0f}, restName{0.0f};
protected:
    void LateUpdate() override {
        Camera* cam = Camera::main();
        RectTransform* rt = slide.get();
        if (!cam || !rt || !cam->orthographic) return;
        constexpr float kUnit = 0.01f;     // world units per canvas unit
        constexpr float kMargin = 0.04f;   // of the view, on each side
        constexpr float kBeside = 0.45f;   // world units between the head and a bubble beside it
        const float halfView = cam->viewHalfHeight() * cam->aspect();
        const glm::vec3 c = cam->transform().position();
        const glm::vec3 p = transform().position();
        const float lo = c.x - halfView * (1.0f - 2.0f * kMargin), hi = c.x + halfView * (1.0f - 2.0f * kMargin);
        const float roof = c.y - cam->viewDrop() + cam->viewHalfHeight() * (1.0f - 2.0f * kMargin);
        const float half = halfWidth * kUnit;
        // No room above the head: the bubble comes down beside it, on the side toward the middle.
        float drop = std::max(0.0f, p.y + (bottom + top) * kUnit - roof);
        float x = p.x;
        if (drop > 0) x += (p.x < c.x ? 1.0f : -1.0f) * (half + kBeside);
        float shift = x - p.x;
        if (x - half < lo) shift += lo - (x - half);
        else if (x + half > hi) shift += hi - (x + half);
        // The canvas turns with its speaker (who faces the camera, so its x runs against the
        // world's): a world shift becomes canvas units along the canvas's own x.
        const float along = transform().right().x;
        const float sideways = std::abs(along) > 0.1f ? shift / (kUnit * along) : 0.0f;
        rt->anchoredPosition = {sideways, restBubble.y - drop / kUnit};
        if (RectTransform* n = name.get()) n->anchoredPosition = {sideways, restName.y - drop / kUnit};
    }
};

struct NamePlace {
    glm::vec2 size, anchor, position, pivot;
};

// The speaker's name over the bubble, the girl's in the dark rose.
Text* NameLabel(Transform& holder, const std::string& speaker, const NamePlace& at) {
    GameObject* name = holder.gameObject().world().CreateObject("Name", &holder);
    Rect(*name, at.size, at.anchor, at.position, at.pivot);
    auto* nt = name->AddComponent<Text>();
    nt->text = SpeakerName(speaker);
    nt->fontSize = 28;
    nt->bold = true;
    nt->fit = true;  // a long name shrinks or ends in "…" inside the plate
    nt->color = speaker == "girl" ? theme::kPrimaryDark : theme::kText;
    return nt;
}

}  // namespace

bool IsMessageBubble(const LevelData& level, const Beat&) { return level.place == "bedroom_night"; }

std::string SpeakerName(const std::string& speaker) {
    if (speaker == "man") return KemoraData::GetmyName();
    if (speaker == "girl") return KemoraData::GetNames();
    return Localization::Get("CAST_" + speaker);
}

namespace {
// The bubble image's rect above a typing label.
RectTransform* bubbleRect(TextEffct* fx) {
    Transform* b = fx->transform().parent();
    return b ? b->gameObject().GetComponent<RectTransform>() : nullptr;
}
}  // namespace

BubbleFit BubbleFitFor(bool screenSpace, float scale) {
    return {28.0f * scale, (screenSpace ? 504.0f : 440.0f) * scale, 3};
}

void BuildSpeechBubble(GameObject& say, const std::string& speaker, const std::string& term,
                       bool screenSpace, Transform* stageRoot, double seconds, bool echo) {
    // A run that keeps the seed scene draws no bubbles: the width estimate serves it, without
    // opening a font.
    if (!ReadingSettings::KeepsSeedScene()) UseRealTextMeasure();
    const float scale = textlook::Scale();
    const BubbleFit fit = BubbleFitFor(screenSpace, scale);
    const std::string line = echo ? std::string() : Localization::Get(term);
    auto dress = [&](TextEffct* fx) {
        fx->splitWidth = fit.maxWidth;
        fx->splitFontSize = fit.fontSize;
        fx->splitLines = fit.maxLines;
        fx->clipSeconds = seconds;
        if (echo) {
            fx->getTextOnUi = true;
            fx->term.clear();
            fx->GetComponent<Text>()->text = " ";
        }
    };
    World& w = say.world();
    const bool girl = speaker == "girl";
    const bool man = speaker == "man";
    // canvas root -> holder -> bubble -> label: the bubble code finds the canvas on the label's
    // great-grandparent.
    glm::vec2 bubbleSize{420.0f, 124.0f};  // up to about 90 characters in three lines
    if (screenSpace) {
        Transform* canvas = MessageCanvas(stageRoot);
        if (!canvas) return;
        say.transform().SetParent(canvas);
        // The speaker's messages on the left, the player's on the right, near the bottom.
        GameObject* holder = &say;
        Rect(*holder, {560.0f, 150.0f}, {man ? 1.0f : 0.0f, 0.0f}, {man ? -40.0f : 40.0f, 150.0f},
             {man ? 1.0f : 0.0f, 0.0f});
        bubbleSize = echo ? glm::vec2(fit.maxWidth * 1.1f + kLabelPadX + 12.0f, 104.0f * scale) : FitSize(line, fit, 16.0f);
        dress(BubbleBody(holder->transform(), speaker, term, {bubbleSize, 0.0f, 26.0f, 16.0f, fit.fontSize}));
        Text* nt = NameLabel(holder->transform(), speaker,
                             {{300.0f, 36.0f}, {man ? 1.0f : 0.0f, 0.0f},
                              {man ? -20.0f : 20.0f, bubbleSize.y + 4.0f}, {man ? 1.0f : 0.0f, 0.0f}});
        nt->alignment = man ? TextAlign::Right : TextAlign::Left;
        return;
    }
    // World space: the say object is the canvas, 0.01 world units per canvas unit, its bottom
    // edge above the speaker's head so the bubble never covers the face; the tail points down
    // to the speaker.
    bubbleSize = echo ? glm::vec2(fit.maxWidth * 1.1f + kLabelPadX + 12.0f, 3 * fit.fontSize * kLineHeight + 26.0f) : FitSize(line, fit, 14.0f);
    const float tail = 34.0f * scale;
    // The avatar picture sits half over the bubble's left edge in the canvas's own units (the
    // speaker faces the camera, so that edge shows on the screen's right): the text keeps
    // clear of the 33 units the picture and its outline cover, whatever the text size.
    const bool pictured = man || girl || speaker == "AlonMan";
    const float pictureRoom = pictured ? 40.0f : 0.0f;
    bubbleSize.x += pictureRoom;
    const glm::vec2 canvasSize{std::max(500.0f, bubbleSize.x + 60.0f), bubbleSize.y + tail + 48.0f * scale};
    auto* canvas = say.AddComponent<Canvas>();
    canvas->renderMode = RenderMode::WorldSpace;
    canvas->worldSize = canvasSize * 0.01f;
    Rect(say, canvasSize, glm::vec2(0.5f), glm::vec2(0.0f), {0.5f, 0.0f});
    say.transform().localScale = glm::vec3(0.01f);
    GameObject* holder = w.CreateObject("Holder", &say.transform());
    Rect(*holder, canvasSize);
    TextEffct* fx = BubbleBody(holder->transform(), speaker, term, {bubbleSize, 0.0f, 30.0f, 14.0f, fit.fontSize, tail});
    dress(fx);
    BubbleSafeArea* safe = nullptr;
    if (!ReadingSettings::KeepsSeedScene()) {
        safe = say.AddComponent<BubbleSafeArea>();
        safe->slide = bubbleRect(fx);
        safe->halfWidth = bubbleSize.x * 0.5f;
    }
    if (auto* labelRect = fx->GetComponent<RectTransform>()) {
        labelRect->sizeDelta.x -= pictureRoom;
        labelRect->anchoredPosition.x = pictureRoom * 0.5f;
    }
    // The tail: two dots stepping down toward the speaker (left out with fast reading, which
    // keeps the story's own scene objects).
    for (int i = 0; i < 2 && !ReadingSettings::KeepsSeedScene(); ++i) {
        GameObject* dot = w.CreateObject("Tail", &holder->transform());
        float d = (i == 0 ? 30.0f : 18.0f) * scale;
        Rect(*dot, {d, d}, {0.5f, 0.0f}, {-8.0f * scale - 12.0f * scale * float(i), i == 0 ? tail - d * 0.55f : 0.0f}, {0.5f, 0.0f});
        auto* img = dot->AddComponent<Image>();
        img->circle = true;
        img->color = speaker == "man" ? glm::vec4(1.0f) : kOtherBubble;
        img->outlineColor = theme::kPanelBorder;
        img->outlineWidth = theme::kBorderWidth;
        img->raycastTarget = false;
    }
    // Only the player and the girl have avatar pictures beside their bubbles; the others' names say
    // who speaks.
    fx->cangetAvatar = man || girl || speaker == "AlonMan";
    Text* nt = NameLabel(holder->transform(), speaker,
                         {{260.0f, 40.0f}, {0.5f, 0.0f}, {0.0f, tail + bubbleSize.y + 2.0f}, {0.5f, 0.0f}});
    nt->outlineColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.9f);
    if (safe) {
        safe->name = nt->rectTransform();
        safe->restBubble = safe->slide ? safe->slide->anchoredPosition : glm::vec2(0.0f);
        safe->restName = nt->rectTransform()->anchoredPosition;
        safe->top = tail + bubbleSize.y + 2.0f + 40.0f;
        safe->bottom = -canvasSize.y * 0.5f;
    }
}

bool BuildEndingObject(GameObject& o, const std::string& kind) {
    if (kind != "EndingReveal" && kind != "EndPanel") return false;
    World& w = o.world();
    auto* canvas = o.AddComponent<Canvas>();
    canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = 20;
    ui::Reflow(canvas, {840.0f, 1280.0f});  // upright the card and its halo fit across as they are
    o.AddComponent<RectTransform>()->Stretch();
    Transform& root = o.transform();
    GameObject* scrim = w.CreateObject("Scrim", &root);
    scrim->AddComponent<RectTransform>()->Stretch();
    scrim->AddComponent<Image>()->color = theme::kScrim;
    // The success object: a warm halo around the card, behind it, shown near the reveal's end.
    GameObject* halo = nullptr;
    if (kind == "EndingReveal") {
        halo = w.CreateObject("Success", &root, false);
        Rect(*halo, {800, 510});
        auto* glow = halo->AddComponent<Image>();
        glow->color = theme::Rgb(0xF2B36B, 0.85f);
        glow->cornerRadius = theme::kPanelRadius + 20.0f;
        glow->raycastTarget = false;
    }
    Image* card = ui::MakePanel(root, {.size = {760, 470}});
    Transform& c = card->transform();
    const char* kinds[] = {"alone", "bad", "good", "best"};
    auto term = [](const std::string& k) { return Localization::Get(k); };

    if (kind == "EndPanel") {
        auto* end = o.AddComponent<EndGame>();
        ui::MakeLabel(c, term("END_Panel"), {.anchor = {0.5f, 1}, .position = {0, -70}, .size = {680, 60}},
                      theme::kTitleSize, theme::kPrimaryDark);
        Ref<Text>* labels[] = {&end->alonending_Show, &end->badending_Show, &end->goodending_Show,
                               &end->bestending_Show};
        for (int i = 0; i < 4; ++i) {
            Text* t = ui::MakeLabel(c, term(std::string("END_") + kinds[i] + "_Show"),
                                    {.position = {0, 20}, .size = {680, 150}});
            t->gameObject().name = std::string("Label_") + kinds[i];
            *labels[i] = t;
        }
        Ref<EndGame> ref = end;
        ui::MakeButton(c, term("UI_Home"), {.anchor = {0.5f, 0}, .position = {0, 70}, .size = {300, 64}},
                       [ref] { if (ref) ref->OnBackHome(); });
        return true;
    }

    auto* show = o.AddComponent<ShowEnding>();
    ui::MakeLabel(c, term("END_Score"), {.anchor = {0.5f, 1}, .position = {0, -60}, .size = {680, 50}},
                  theme::kBodySize, theme::kTextMuted);
    Slider* bar = ui::MakeSlider(c, {.anchor = {0.5f, 1}, .position = {0, -130}, .size = {600, 34}}, 0.0f);
    bar->interactable = false;
    bar->minValue = 0;
    bar->maxValue = static_cast<float>(story::kLargestStoryScore);  // every best play fits
    show->Slider = bar;
    show->scoreText = ui::MakeLabel(c, "0", {.anchor = {0.5f, 1}, .position = {0, -190}, .size = {300, 60}},
                                    theme::kTitleSize, theme::kHeart);
    Ref<Text>* titles[] = {&show->alonending, &show->badending, &show->goodending, &show->bestending};
    Ref<Text>* labels[] = {&show->alonending_Show, &show->badending_Show, &show->goodending_Show,
                           &show->bestending_Show};
    for (int i = 0; i < 4; ++i) {
        Text* title = ui::MakeLabel(c, term(std::string("END_") + kinds[i]),
                                    {.position = {0, -60}, .size = {520, 70}}, 44.0f, theme::kPrimaryDark);
        title->bold = true;
        title->gameObject().name = std::string("Title_") + kinds[i];
        title->gameObject().SetActive(false);
        *titles[i] = title;
        Text* label = ui::MakeLabel(c, term(std::string("END_") + kinds[i] + "_Show"),
                                    {.anchor = {0.5f, 0}, .position = {0, 80}, .size = {680, 90}});
        label->gameObject().name = std::string("Label_") + kinds[i];
        label->gameObject().SetActive(false);
        *labels[i] = label;
    }
    auto fx = [&](const char* name, glm::vec4 color, glm::vec2 pos) {
        GameObject* f = w.CreateObject(name, &c, false);
        Rect(*f, {40, 40}, {0.5f, 1.0f}, pos);
        auto* img = f->AddComponent<Image>();
        img->color = color;
        img->circle = true;
        return f;
    };
    show->fxhut = fx("FxStart", theme::kAccent, {-330, -130});
    show->fxno = fx("FxDone", theme::kHeart, {330, -130});
    show->succesOb = halo;
    return true;
}

}  // namespace kemora
