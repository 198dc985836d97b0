// Bubble and ending-screen layouts over TextEffct, ShowEnding and EndGame.
#include "scenes/level/Bubbles.h"

#include "engine/core/KeptComponents.h"

#include "game/dialogue/NameTokens.h"
#include "game/dialogue/TextLook.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/Skeleton.h"
#include "engine/core/Localization.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/dialogue/LineFit.h"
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
    text->text = term.empty() ? std::string() : ResolveLine(term);  // the echo has no term
    auto* fx = label->AddComponent<TextEffct>();
    fx->text = text;
    fx->term = term;
    fx->speakerName = SpeakerName(speaker);
    fx->isGirl = speaker == "girl";
    fx->isAloneMAN = speaker == "AlonMan";
    fx->boyVoid = man ? 0 : (speaker == "PaPa" || speaker == "AlonMan" || speaker == "CoupleMan") ? 1 : 2;
    return fx;
}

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
    if (speaker == "man") return KemoraData::MyNameShown();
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

namespace {

constexpr float kUnit = 0.01f;     // world units per canvas unit of a world bubble (in a wide view)
// A world bubble keeps the size on screen it has in a view this tall (half height, metres): in
// a closer shot it shrinks in the world with the view, so a close-up's line is as easy to read
// as a wide shot's and still fits in the frame.
constexpr float kBubbleViewHalf = 2.85f;
constexpr float kHeadRadius = 0.36f;  // a head with its hair, world units (the rig's 0.30 and some)

// The face of a character (its head bone's first child, else the head bone), or none.
Transform* FaceOf(Animator& a) {
    Transform* head = a.skeleton.Get(HumanBone::Head);
    if (!head) return nullptr;
    return head->childCount() > 0 ? head->GetChild(0) : head;
}

// Every character face on the stage that shows now, world positions.
std::vector<std::pair<Transform*, glm::vec3>> Faces(World& w) {
    std::vector<std::pair<Transform*, glm::vec3>> out;
    for (const Ref<Animator>& ref : KeptComponents<Animator>::All(w))
        if (Animator* a = ref.get(); a && a->gameObject().activeInHierarchy() && !a->gameObject().destroyed())
            if (Transform* f = FaceOf(*a)) out.emplace_back(&a->transform(), f->position());
    return out;
}

// The speaker's animator: on the object the bubble rides on, or below it.
Animator* SpeakerAnimator(GameObject* speaker) {
    if (!speaker) return nullptr;
    if (Animator* a = speaker->GetComponent<Animator>()) return a;
    return speaker->GetComponentInChildren<Animator>(true);
}

// Where a bubble goes, in one plane with y up: the speaker's face `face`, the bubble's half
// width and height, the tail's height under it, the area it must stay in ([lo, hi] x [floor,
// roof]) and the other faces to keep clear of. Returns the bubble's centre x, its bottom y and
// whether it went beside the head (no room above). Above the head first, the tail from just
// over the hair; then slid sideways (the tail staying under the bubble) or lifted clear of
// another face; beside the head, toward the middle, when there is no room above.
struct Placement {
    float x, bottom;
    bool beside;
};
Placement PlaceBubble(glm::vec2 face, float headR, float half, float height, float tail, float lo, float hi,
                      float floor, float roof, float middle, const std::vector<glm::vec2>& others, float otherR,
                      bool stepAside = false) {
    const float gap = headR * 0.15f;
    Placement p{face.x, face.y + headR + gap + tail, false};
    auto clampX = [&](float x) { return std::clamp(x, lo + half, std::max(lo + half, hi - half)); };
    auto covers = [&](const Placement& q, glm::vec2 o) {
        return o.x + otherR > q.x - half && o.x - otherR < q.x + half && o.y + otherR > q.bottom && o.y - otherR < q.bottom + height;
    };
    if (stepAside) {
        // Under the faces, over the speaker's body: the heads and the room above stay clear.
        const float top = face.y - headR * 1.4f;
        return {clampX(face.x), std::max(floor, top - height), true};
    }
    if (p.bottom + height > roof) {
        // No room for the whole tail: under the roof, as long as the bubble clears the face
        // itself (it may sit over the top of the hair).
        p.bottom = roof - height;
        if (p.bottom < face.y + headR * 0.6f) {
            // Beside the head, level with it: on the side that covers fewer faces, toward the
            // middle of the view when both do as well.
            p.beside = true;
            const float y = std::clamp(face.y - height * 0.5f, floor, std::max(floor, roof - height));
            auto at = [&](float side) { return Placement{clampX(face.x + side * (half + headR + gap)), y, true}; };
            auto hidden = [&](const Placement& q) {
                int n = 0;
                for (glm::vec2 o : others) n += covers(q, o);
                // The speaker's own face counts most: a bubble pushed back over it by the edge.
                if (face.x + headR * 0.5f > q.x - half && face.x - headR * 0.5f < q.x + half) n += 10;
                return n;
            };
            const float toward = face.x < middle ? 1.0f : -1.0f;
            const Placement a = at(toward), b = at(-toward);
            return hidden(b) < hidden(a) ? b : a;
        }
    }
    const float reach = std::max(0.0f, half - 0.5f * tail);  // the tail stays under the bubble
    p.x = clampX(p.x);
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (glm::vec2 o : others) {
            if (!covers(p, o)) continue;
            // Slide away from that face, as far as the tail allows.
            const float want = o.x > face.x ? o.x - otherR - half : o.x + otherR + half;
            const float slid = clampX(std::clamp(want, face.x - reach, face.x + reach));
            Placement q = p;
            q.x = slid;
            if (!covers(q, o)) {
                p = q;
                moved = true;
                continue;
            }
            // Else over it, while the roof allows.
            const float lifted = o.y + otherR + gap;
            if (lifted + height <= roof && lifted > p.bottom) {
                p.bottom = lifted;
                moved = true;
            }
        }
        if (!moved) break;
    }
    return p;
}

// Keeps a world bubble over its speaker's head, inside the view and clear of the faces on the
// stage: the holder (bubble, tail and name) rides just over the speaker's hair; the bubble and
// its name slide sideways or rise clear of another face, and with no room above they come down
// beside the head, toward the middle of the view (the tail then stays over the head).
class BubbleSafeArea : public Component {
public:
    Ref<RectTransform> holder, slide, name;  // moved in canvas units
    Ref<GameObject> speaker;
    Ref<TextEffct> typing;  // the bubble's line
    float halfWidth = 0;  // the bubble's half width, canvas units
    float height = 0;     // the bubble and its name, canvas units
    float tail = 0;       // the tail under the bubble, canvas units
    float bottom = 0;     // the canvas bottom below the object (a world canvas is centred on it)
    glm::vec2 restHolder{0.0f}, restBubble{0.0f}, restName{0.0f};
protected:
    void LateUpdate() override {
        Camera* cam = Camera::main();
        RectTransform* rt = slide.get();
        if (!cam || !rt || !cam->orthographic) return;
        constexpr float kMargin = 0.04f;  // of the view, on each side
        const float halfView = cam->viewHalfHeight() * cam->aspect();
        const glm::vec3 c = cam->transform().position();
        const glm::vec3 p = transform().position();
        const float lo = c.x - halfView * (1.0f - 2.0f * kMargin), hi = c.x + halfView * (1.0f - 2.0f * kMargin);
        const float middleY = c.y - cam->viewDrop();
        // The top band of the view holds the HUD (its buttons and the heart counter).
        constexpr float kHudBand = 0.13f;  // of the view's height
        const float roof = middleY + cam->viewHalfHeight() * (1.0f - 2.0f * kHudBand);
        const float floor = middleY - cam->viewHalfHeight() * (1.0f - 2.0f * kMargin);
        // The speaker's face; without a rig, a head under the object as the stage puts it.
        glm::vec3 face = p - glm::vec3(0.0f, kHeadRadius + 0.05f, 0.0f);
        Transform* own = nullptr;
        if (Animator* a = SpeakerAnimator(speaker.get()))
            if (Transform* f = FaceOf(*a)) {
                face = f->position();
                own = &a->transform();
            }
        std::vector<glm::vec2> others;
        for (auto& [who, at] : Faces(world()))
            if (who != own && std::abs(at.z - face.z) < 6.0f) others.emplace_back(at.x, at.y);
        const float unit = kUnit * std::clamp(cam->viewHalfHeight() / kBubbleViewHalf, 0.2f, 1.0f);
        transform().localScale = glm::vec3(unit);
        const float half = halfWidth * unit, h = height * unit, t = tail * unit;
        // A line still showing when a newer one comes on (fast reading never holds it) steps
        // down under the faces and leaves the room above the heads to the newer one.
        const TextEffct* line = typing.get();
        const bool stepAside = line && TextEffct::NewerWorldLineShowing(*line);
        Placement place =
            PlaceBubble({face.x, face.y}, kHeadRadius, half, h, t, lo, hi, floor, roof, c.x, others, kHeadRadius, stepAside);
        // The canvas turns with its speaker (who faces the camera, so its x runs against the
        // world's): a world offset becomes canvas units along the canvas's own x.
        const float along = transform().right().x;
        auto canvasX = [&](float dx) { return std::abs(along) > 0.1f ? dx / (unit * along) : 0.0f; };
        // The holder's bottom (the tail's foot) sits just over the hair, under the bubble.
        const float canvasBottom = p.y + bottom * unit;  // where the holder's bottom is at rest
        // (under a low roof the tail shortens rather than reach into the face)
        const float tailFoot = place.beside ? face.y + kHeadRadius * 1.15f
                                            : std::min(place.bottom, std::max(place.bottom - t, face.y + kHeadRadius));
        if (RectTransform* hr = holder.get()) hr->anchoredPosition = {restHolder.x, restHolder.y + (tailFoot - canvasBottom) / unit};
        const float bubbleBottomInHolder = place.bottom - tailFoot;  // world units over the tail's foot
        const float sideways = canvasX(place.x - face.x) + canvasX(face.x - p.x);
        rt->anchoredPosition = {restBubble.x + sideways, bubbleBottomInHolder / unit};
        if (RectTransform* n = name.get())
            n->anchoredPosition = {restName.x + sideways, restName.y - restBubble.y + bubbleBottomInHolder / unit};
        beside_ = place.beside;
    }

public:
    bool beside() const { return beside_; }

private:
    bool beside_ = false;
};

// A message on the screen rides with its speaker too: over the speaker's head when there is
// room under the HUD, else beside it toward the middle; inside the screen, clear of the faces.
class MessagePlace : public Component {
public:
    Ref<RectTransform> holder;
    Ref<GameObject> speaker;
    glm::vec2 size{0.0f};  // the bubble with its name, canvas units
    float hudRoom = 110;   // kept free at the top for the HUD, canvas units
protected:
    void LateUpdate() override {
        RectTransform* rt = holder.get();
        Camera* cam = Camera::main();
        Canvas* cv = rt ? rt->canvas() : nullptr;
        Animator* a = SpeakerAnimator(speaker.get());
        Transform* f = a ? FaceOf(*a) : nullptr;
        if (!rt || !cam || !cv || !f) return;
        auto toCanvas = [&](glm::vec3 world) { return cv->ScreenToCanvas(glm::vec2(cam->WorldToScreenPoint(world))); };
        const glm::vec2 face = toCanvas(f->position());
        const float headR = std::abs(toCanvas(f->position() + glm::vec3(0.0f, kHeadRadius, 0.0f)).y - face.y);
        std::vector<glm::vec2> others;
        for (auto& [who, at] : Faces(world()))
            if (who != &a->transform()) others.push_back(toCanvas(at));
        const glm::vec2 screen = cv->size();
        const float margin = 16;
        Placement place = PlaceBubble(face, headR, size.x * 0.5f, size.y, 0.0f, margin, screen.x - margin, margin,
                                      screen.y - hudRoom, screen.x * 0.5f, others, headR);
        rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
        rt->pivot = {0.5f, 0.0f};
        rt->anchoredPosition = {place.x, place.bottom};
        rt->sizeDelta = size;
    }
};

// What a bubble was built from, kept so the bubble can lay itself out again when the player
// changes the language, the text size or a name: the text, its size, its tail and name follow
// at once (a line being typed starts again in the new words).
class BubbleLayout : public Component {
public:
    std::string speaker, term;
    bool screenSpace = false, echo = false;
    Ref<TextEffct> fx;
    Ref<Text> label, nameLabel;
    Ref<RectTransform> holder, bubble;
    std::vector<Ref<RectTransform>> tails;
    Ref<BubbleSafeArea> safe;
    Ref<MessagePlace> message;
    Ref<Canvas> canvas;

    // Sizes everything for the current language, text size and names.
    void Apply();
    static std::string Key() {
        return Localization::currentLanguage() + '\x1f' + std::to_string(textlook::Scale()) + '\x1f' + KemoraData::GetNames() +
               '\x1f' + KemoraData::MyNameShown();
    }

protected:
    void OnEnable() override { Follow(); }
    void LateUpdate() override { Follow(); }

private:
    void Follow() {
        // The echo learns its text (the chosen answer) as it loads: sized for it from then on.
        if (echo && fx && fx->lineText() != echoSizedFor_) {
            echoSizedFor_ = fx->lineText();
            Apply();
        }
        const std::string key = Key();
        if (key == built_) return;
        const bool first = built_.empty();
        built_ = key;
        if (first) return;
        Apply();
        if (!echo && fx) fx->Retext(ResolveLine(term));
    }
    std::string built_;
    std::string echoSizedFor_;

public:
    void MarkBuilt() { built_ = Key(); }
};

}  // namespace

void BubbleLayout::Apply() {
    const float scale = textlook::Scale();
    const BubbleFit fit = BubbleFitFor(screenSpace, scale);
    // The text it types: the line with the names put in, or the echo's answer once known.
    const std::string line = echo ? (fx ? fx->lineText() : std::string()) : ResolveLine(term);
    const bool sized = !echo || !line.empty();  // an echo not loaded yet takes the widest size
    const bool man = speaker == "man";
    if (TextEffct* e = fx.get()) {
        e->splitWidth = fit.maxWidth;
        e->splitFontSize = fit.fontSize;
        e->splitLines = fit.maxLines;
        e->speakerName = SpeakerName(speaker);
    }
    if (Text* t = label.get()) t->fontSize = fit.fontSize;
    if (Text* n = nameLabel.get()) n->text = SpeakerName(speaker);
    auto set = [](const Ref<RectTransform>& r, glm::vec2 size, glm::vec2 pos) {
        if (RectTransform* rt = r.get()) {
            rt->sizeDelta = size;
            rt->anchoredPosition = pos;
        }
    };
    if (screenSpace) {
        const glm::vec2 bubbleSize =
            sized ? FitSize(line, fit, 16.0f) : glm::vec2(fit.maxWidth * 1.1f + kLabelPadX + 12.0f, 104.0f * scale);
        const float nameH = 36.0f;
        set(bubble, bubbleSize, {0.0f, 0.0f});
        if (Text* t = label.get()) set(Ref<RectTransform>(t->rectTransform()), bubbleSize - glm::vec2(36.0f, 16.0f), {0.0f, 0.0f});
        if (Text* n = nameLabel.get()) {
            RectTransform* nr = n->rectTransform();
            nr->anchorMin = nr->anchorMax = {man ? 1.0f : 0.0f, 0.0f};
            nr->pivot = {man ? 1.0f : 0.0f, 0.0f};
            nr->sizeDelta = {std::max(120.0f, bubbleSize.x - 40.0f), nameH};
            nr->anchoredPosition = {man ? -20.0f : 20.0f, bubbleSize.y + 4.0f};
        }
        if (RectTransform* h = holder.get()) h->sizeDelta = {bubbleSize.x, bubbleSize.y + nameH + 4.0f};
        if (MessagePlace* m = message.get()) m->size = {bubbleSize.x, bubbleSize.y + nameH + 4.0f};
        return;
    }
    glm::vec2 bubbleSize = sized ? FitSize(line, fit, 14.0f)
                                 : glm::vec2(fit.maxWidth * 1.1f + kLabelPadX + 12.0f, 3 * fit.fontSize * kLineHeight + 26.0f);
    const float tail = 34.0f * scale;
    const bool pictured = man || speaker == "girl" || speaker == "AlonMan";
    const float pictureRoom = pictured ? 40.0f : 0.0f;
    bubbleSize.x += pictureRoom;
    const glm::vec2 canvasSize{std::max(500.0f, bubbleSize.x + 60.0f), bubbleSize.y + tail + 48.0f * scale};
    if (Canvas* cv = canvas.get()) cv->worldSize = canvasSize * kUnit;
    if (auto* sayRect = GetComponent<RectTransform>()) sayRect->sizeDelta = canvasSize;
    set(holder, canvasSize, {0.0f, 0.0f});
    set(bubble, bubbleSize, {0.0f, tail});
    if (Text* t = label.get())
        set(Ref<RectTransform>(t->rectTransform()), bubbleSize - glm::vec2(36.0f + pictureRoom, 14.0f), {pictureRoom * 0.5f, 0.0f});
    for (size_t i = 0; i < tails.size(); ++i) {
        const float d = (i == 0 ? 30.0f : 18.0f) * scale;
        set(tails[i], {d, d}, {-8.0f * scale - 12.0f * scale * float(i), i == 0 ? tail - d * 0.55f : 0.0f});
    }
    const float nameY = tail + bubbleSize.y + 2.0f;
    if (Text* n = nameLabel.get()) set(Ref<RectTransform>(n->rectTransform()), {260.0f, 40.0f}, {0.0f, nameY});
    if (BubbleSafeArea* sa = safe.get()) {
        sa->halfWidth = bubbleSize.x * 0.5f;
        sa->height = bubbleSize.y + 2.0f + 40.0f;
        sa->tail = tail;
        sa->bottom = -canvasSize.y * 0.5f;
        sa->restHolder = {0.0f, 0.0f};
        sa->restBubble = {0.0f, tail};
        sa->restName = {0.0f, nameY};
    }
}

void BuildSpeechBubble(GameObject& say, const std::string& speaker, const std::string& term,
                       bool screenSpace, Transform* stageRoot, double seconds, bool echo) {
    UseRealTextMeasure();  // the font's own widths (the estimate serves without a font)
    const float scale = textlook::Scale();
    const BubbleFit fit = BubbleFitFor(screenSpace, scale);
    World& w = say.world();
    const bool girl = speaker == "girl";
    const bool man = speaker == "man";
    Transform* speakerParent = say.transform().parent();  // the stage puts a line on its speaker
    GameObject* speakerRoot = speakerParent ? &speakerParent->gameObject() : nullptr;
    auto dress = [&](TextEffct* fx) {
        fx->clipSeconds = seconds;
        if (echo) {
            fx->getTextOnUi = true;
            fx->term.clear();
            fx->GetComponent<Text>()->text = " ";
        }
    };
    BubbleLayout* layout = nullptr;
    // canvas root -> holder -> bubble -> label: the bubble code finds the canvas on the label's
    // great-grandparent.
    if (screenSpace) {
        Transform* canvas = MessageCanvas(stageRoot);
        if (!canvas) return;
        say.transform().SetParent(canvas);
        // At rest (no speaker in view) the speaker's messages on the left, the player's on the
        // right, near the bottom; with the speaker in view they ride with the speaker's head.
        GameObject* holder = &say;
        Rect(*holder, {560.0f, 150.0f}, {man ? 1.0f : 0.0f, 0.0f}, {man ? -40.0f : 40.0f, 150.0f},
             {man ? 1.0f : 0.0f, 0.0f});
        TextEffct* fx = BubbleBody(holder->transform(), speaker, term, {{420.0f, 124.0f}, 0.0f, 26.0f, 16.0f, fit.fontSize});
        dress(fx);
        Text* nt = NameLabel(holder->transform(), speaker,
                             {{300.0f, 36.0f}, {man ? 1.0f : 0.0f, 0.0f}, {man ? -20.0f : 20.0f, 128.0f}, {man ? 1.0f : 0.0f, 0.0f}});
        nt->alignment = man ? TextAlign::Right : TextAlign::Left;
        nt->outlineColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.9f);  // readable over any backdrop
        layout = say.AddComponent<BubbleLayout>();
        layout->holder = say.GetComponent<RectTransform>();
        layout->bubble = bubbleRect(fx);
        layout->fx = fx;
        layout->label = fx->text;
        layout->nameLabel = nt;
        if (speakerRoot && SpeakerAnimator(speakerRoot)) {
            auto* m = say.AddComponent<MessagePlace>();
            m->holder = say.GetComponent<RectTransform>();
            m->speaker = speakerRoot;
            layout->message = m;
        }
    } else {
        // World space: the say object is the canvas, 0.01 world units per canvas unit, its
        // bottom edge above the speaker's head so the bubble never covers the face; the tail
        // points down to the speaker.
        auto* canvas = say.AddComponent<Canvas>();
        canvas->renderMode = RenderMode::WorldSpace;
        Rect(say, {500.0f, 200.0f}, glm::vec2(0.5f), glm::vec2(0.0f), {0.5f, 0.0f});
        say.transform().localScale = glm::vec3(0.01f);
        GameObject* holder = w.CreateObject("Holder", &say.transform());
        Rect(*holder, {500.0f, 200.0f});
        TextEffct* fx = BubbleBody(holder->transform(), speaker, term, {{420.0f, 124.0f}, 0.0f, 30.0f, 14.0f, fit.fontSize, 34.0f});
        dress(fx);
        layout = say.AddComponent<BubbleLayout>();
        layout->canvas = canvas;
        layout->holder = holder->GetComponent<RectTransform>();
        layout->bubble = bubbleRect(fx);
        layout->fx = fx;
        layout->label = fx->text;
        auto* safe = say.AddComponent<BubbleSafeArea>();
        safe->slide = bubbleRect(fx);
        safe->holder = holder->GetComponent<RectTransform>();
        safe->speaker = speakerRoot;
        safe->typing = fx;
        layout->safe = safe;
        // The tail: two dots stepping down toward the speaker.
        for (int i = 0; i < 2; ++i) {
            GameObject* dot = w.CreateObject("Tail", &holder->transform());
            Rect(*dot, {30.0f, 30.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.0f});
            auto* img = dot->AddComponent<Image>();
            img->circle = true;
            img->color = man ? glm::vec4(1.0f) : kOtherBubble;
            img->outlineColor = theme::kPanelBorder;
            img->outlineWidth = theme::kBorderWidth;
            img->raycastTarget = false;
            dot->transform().SetSiblingIndex(static_cast<int>(i));  // under the bubble: a short tail tucks behind it
            layout->tails.emplace_back(dot->GetComponent<RectTransform>());
        }
        // Only the player and the girl have avatar pictures beside their bubbles; the others'
        // names say who speaks.
        fx->cangetAvatar = man || girl || speaker == "AlonMan";
        Text* nt = NameLabel(holder->transform(), speaker, {{260.0f, 40.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}});
        nt->outlineColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.9f);
        layout->nameLabel = nt;
        if (layout->safe) layout->safe->name = nt->rectTransform();
    }
    layout->speaker = speaker;
    layout->term = term;
    layout->screenSpace = screenSpace;
    layout->echo = echo;
    layout->Apply();
    layout->MarkBuilt();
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
