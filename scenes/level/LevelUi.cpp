// Level UI layout (1280 x 720 reference canvas) in the warm theme of the menu, and its wiring to
// UImanager and HeadEffctUi. Decorations (cards, icons, captions) are extra children placed
// before the widgets they frame, so the objects the game code reaches keep their places.
#include "scenes/level/LevelUi.h"

#include "scenes/level/BacklogPanel.h"

#include "engine/core/Localization.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/dialogue/ReadingPace.h"
#include "game/minigame/MiniGameManager.h"
#include "game/story/Answer.h"
#include "game/story/AnswerLevel.h"
#include "game/story/Ending.h"
#include "game/story/GirlInfoCard.h"
#include "game/story/HeadEffctUi.h"
#include "game/story/UImanager.h"
#include "game/story/UiStateAnimator.h"
#include "scenes/level/LevelUiArt.h"
#include "scenes/level/ReaderControls.h"
#include "scenes/level/SmallChoicePanel.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {

using ui::Place;

constexpr float kHudSize = 72.0f;  // round HUD buttons and the height of the heart pill
constexpr float kHudTop = -52.0f;  // their centre line, from the top edge

GameObject* Rect(World& w, GameObject* parent, const std::string& name, glm::vec2 pos, glm::vec2 size,
                 bool active = true, glm::vec2 anchor = {0.5f, 0.5f}) {
    GameObject* o = w.CreateObject(name, parent ? &parent->transform() : nullptr, active);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
}

GameObject* Full(World& w, GameObject* parent, const std::string& name, bool active = true) {
    GameObject* o = w.CreateObject(name, parent ? &parent->transform() : nullptr, active);
    o->AddComponent<RectTransform>()->Stretch();
    return o;
}

template <class C>
C* Named(C* c, const std::string& name) {
    c->gameObject().name = name;
    return c;
}

// Text filling its object's rectangle.
Text* Label(World& w, GameObject* parent, const std::string& name, const std::string& text,
            float size = theme::kBodySize, glm::vec4 color = theme::kText, bool bold = false) {
    GameObject* o = Full(w, parent, name);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = std::max(size, theme::kMinTextSize);
    t->followsReading = true;
    t->color = color;
    t->bold = bold;
    return t;
}

// Gives an existing object the rounded card look of the theme.
Image* CardLook(Image* img, glm::vec4 color = theme::kPanel) {
    img->color = color;
    img->cornerRadius = theme::kPanelRadius;
    img->outlineWidth = theme::kBorderWidth;
    img->outlineColor = theme::kPanelBorder;
    return img;
}

Image* Icon(GameObject* parent, Sprite* sprite, const Place& place, glm::vec4 color, const std::string& name = "Icon") {
    Image* img = Named(ui::MakeImage(parent->transform(), sprite, place), name);
    img->color = color;
    return img;
}

// A themed pill button named as the game's scene has it; its caption is the child "Text".
Button* PillButton(GameObject* parent, const std::string& name, const std::string& caption, const Place& place,
                   ui::ButtonStyle style = ui::ButtonStyle::Primary) {
    return Named(ui::MakeButton(parent->transform(), caption, place, {}, style), name);
}

Text* CaptionOf(Button* b) { return b->gameObject().GetComponentInChildren<Text>(true); }

// A round cream HUD button with a rose glyph.
Button* RoundButton(GameObject* parent, const std::string& name, Sprite* glyph, const Place& place) {
    Button* b = PillButton(parent, name, "", place, ui::ButtonStyle::Secondary);
    auto* bg = b->gameObject().GetComponent<Image>();
    bg->color = theme::kPanel;
    bg->circle = true;
    bg->outlineWidth = theme::kBorderWidth;
    bg->outlineColor = theme::kPanelBorder;
    Icon(&b->gameObject(), glyph, {.size = place.size * 0.62f}, theme::kPrimaryDark);
    return b;
}

// A UI caption by term, or its Vietnamese text while a table lacks the term.
std::string Caption(const std::string& term, const std::string& vietnamese) {
    return Localization::Has(term, Localization::currentLanguage()) ? Localization::Get(term) : vietnamese;
}

// The question card's layout at the player's text size: a low card along the bottom edge, so
// the stage above it (the question moment is framed with both faces high in the view) stays in
// sight; the answers grow taller and wider with their text and the card grows up from the
// bottom edge.
struct QuestionLook {
    float answerW, answerH, recordW, recordH, cardW, cardH, recordY;
    static QuestionLook At(float scale) {
        const float g = std::max(0.0f, scale - 1.0f);  // 0, 0.25 or 0.5
        QuestionLook l{};
        l.answerW = 900 + 240 * g;
        l.answerH = 74 + 60 * g;
        l.recordW = l.answerW + 20;
        l.recordH = 86 + 40 * g;
        l.cardW = l.answerW + 80;
        l.cardH = kPadTop + l.recordH + kGap + 3 * l.answerH + 2 * kAnswerGap + kPadBottom;  // 382 at the normal size
        l.recordY = kCardBottom + l.cardH - kPadTop - l.recordH * 0.5f;  // from the screen's bottom edge
        return l;
    }
    float AnswerY(size_t a) const {
        return -(recordH * 0.5f + kGap + answerH * 0.5f) - (answerH + kAnswerGap) * float(a);
    }
    static constexpr float kCardBottom = 12;  // over the screen's bottom edge
    static constexpr float kPadTop = 18, kGap = 10, kAnswerGap = 10, kPadBottom = 18;
};

// Lays a question record (and the card behind it) out at the text size of the moment it opens,
// landscape and upright: the answers grow taller with their text, the card with them.
void LayOutQuestion(GameObject& record, RectTransform* card) {
    const QuestionLook l = QuestionLook::At(Text::readingScale);
    const float g = std::max(0.0f, Text::readingScale - 1.0f);
    auto place = [](RectTransform* rt, glm::vec2 pos, glm::vec2 size, glm::vec2 uprightPos, glm::vec2 uprightSize) {
        if (!rt) return;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        if (rt->portrait) {
            rt->portrait->anchoredPosition = uprightPos;
            rt->portrait->sizeDelta = uprightSize;
        }
    };
    // Landscape: the card and the record sit on the bottom edge, whatever the screen's height.
    auto onBottom = [](RectTransform* rt, glm::vec2 pivot) {
        if (!rt) return;
        rt->anchorMin = rt->anchorMax = {0.5f, 0.0f};
        rt->pivot = pivot;
    };
    RectTransform* rec = record.GetComponent<RectTransform>();
    onBottom(rec, {0.5f, 0.5f});
    onBottom(card, {0.5f, 0.0f});
    place(rec, {0, l.recordY}, {l.recordW, l.recordH}, {0, 560 + 60 * g}, {640, 150});
    place(card, {0, QuestionLook::kCardBottom}, {l.cardW, l.cardH}, {0, 40}, {700, 650 + 60 * g});
    for (size_t a = 0; a < 3; ++a)
        if (Transform* answer = record.transform().Find("Answer " + std::to_string(a + 1)))
            place(answer->gameObject().GetComponent<RectTransform>(), {0, l.AnswerY(a)}, {l.answerW, l.answerH},
                  {0, -(160 + 20 * g) - (124 + 40 * g) * float(a)}, {660, 112 + 40 * g});
}

// The question's answers take no click while the story's runner plays or waits on its game-over
// panel (whose buttons may sit where the low card's answers are): a clear cover over them, shown
// only then.
class AnswersUnderRunner : public Component {
public:
    Ref<GameObject> cover;

protected:
    void LateUpdate() override {
        GameObject* c = cover.get();
        if (!c) return;
        MiniGameManager* m = MiniGameManager::instance.get();
        const bool runner = m && m->inStoryRun() && m->gameObject().activeInHierarchy();
        if (c->activeSelf() != runner) c->SetActive(runner);
    }
};

// On a question record: lays it out as it opens, at the text size of that moment.
class QuestionLayout : public Component {
public:
    Ref<RectTransform> card;

protected:
    void OnEnable() override { LayOutQuestion(gameObject(), card.get()); }
};

// The question records under the menu's content, one per level index (empty for a level
// without a question): the question text, each girl's branches, the poses and the answers.
void BuildQuestionRecords(World& w, GameObject* content, RectTransform* card, const std::vector<const LevelData*>& byIndex) {
    for (size_t i = 0; i < byIndex.size(); ++i) {
        const LevelData* level = byIndex[i];
        std::string name = (i < 10 ? "AnswerLevel_0" : "AnswerLevel_") + std::to_string(i);
        GameObject* rec = Rect(w, content, name, {0, 176}, {820, 104}, false);
        // Upright: the question at the top of the low card, the answers stacked under it.
        ui::Portrait(rec->GetComponent<RectTransform>(), {.anchor = {0.5f, 0}, .position = {0, 560}, .size = {640, 150}});
        auto* label = rec->AddComponent<Text>();
        label->fontSize = 38;
        label->followsReading = true;
        label->bold = true;
        label->color = theme::kPrimaryDark;
        auto* record = rec->AddComponent<AnswerLevel>();
        if (!level || !level->question.present) continue;
        rec->AddComponent<QuestionLayout>()->card = card;
        const QuestionData& q = level->question;
        LocalizedText::Apply(*label, q.text);  // follows a change of language, as the answers do
        record->detal = q.text;
        GirlTypeData* girls[3] = {&record->mộngMơ, &record->hàiHước, &record->trưởngThành};
        for (int g = 0; g < 3; ++g) {
            girls[g]->endingStory = q.girls[g].endingStory;
            girls[g]->falseStory = q.girls[g].falseStory;
        }
        for (auto& [actor, state] : q.pose) {
            if (actor == "man") record->mAinMan.aminName = state;
            if (actor == "girl") record->mainGirl.aminName = state;
        }
        for (size_t a = 0; a < q.answers.size(); ++a) {
            const AnswerData& ad = q.answers[a];
            Button* b = PillButton(rec, "Answer " + std::to_string(a + 1), Localization::Get(ad.text),
                                   {.position = {0, -124.0f - 114.0f * static_cast<float>(a)}, .size = {800, 100}});
            b->disabledColor = {0.94f, 0.9f, 0.92f, 1.0f};  // stays solid while the answers shrink away
            ui::Portrait(b, {.position = {0, -160.0f - 124.0f * static_cast<float>(a)}, .size = {660, 112}});
            Text* t = CaptionOf(b);
            t->rectTransform()->sizeDelta = {-48, 0};
            // Long answers (up to two lines) step down to the smallest readable size; short
            // ones stay on one line, so they keep their shape while the answer grows in.
            size_t glyphs = 0;
            for (unsigned char c : t->text) glyphs += (c & 0xC0) != 0x80;
            t->wrap = glyphs > 44;
            if (t->wrap) t->fontSize = theme::kMinTextSize;
            auto* e = t->gameObject().AddComponent<Ending>();
            e->EndingName = ad.EndingName;
            e->answerIndex = static_cast<int>(a);
            e->tone = ad.tone;
            EnDingForTextAnser* recs[3] = {&e->endingMộngMơ, &e->endingHàiHước, &e->endingNghiêmTúc};
            for (int g = 0; g < 3; ++g) *recs[g] = {ad.girls[g].ending, ad.girls[g].best};
            auto* answer = t->gameObject().AddComponent<Answer>();
            answer->answerLevel = record;
            answer->text = t;
            Ref<Answer> ref(answer);
            b->onClick.AddListener([ref] {
                if (ref) ref->OnClickChose();
            });
            for (int g = 0; g < 3; ++g)
                for (int liked : q.girls[g].liked)
                    if (liked == static_cast<int>(a)) girls[g]->texTrue.emplace_back(t);
        }
    }
}

// The heart counter (top right).
void BuildHeartCounter(World& w, GameObject* root, LevelUiArt* art, HeadEffctUi& heads) {
    // Heart counter (top right): a cream pill with the heart and the score. Its pivot sits on the
    // heart, so the flying heart of a gain lands on it and the bump swells around it.
    GameObject* counter = Rect(w, root, "HeadCounter", {-184, kHudTop}, {210, kHudSize}, true, {1, 1});
    counter->GetComponent<RectTransform>()->pivot = {40.0f / 210.0f, 0.5f};
    ui::Portrait(counter->GetComponent<RectTransform>(), {.anchor = {1, 1}, .position = {-184, kHudTop}, .size = {210, kHudSize},
                                                          .pivot = {40.0f / 210.0f, 0.5f}});
    Image* pill = counter->AddComponent<Image>();
    CardLook(pill)->cornerRadius = kHudSize * 0.5f;
    pill->raycastTarget = false;
    Icon(counter, art->Get(HudIcon::Heart), {.anchor = {0, 0.5f}, .position = {40, 0}, .size = {46, 46}}, theme::kHeart, "Heart");
    GameObject* sumRect = Rect(w, counter, "Value", {76, 0}, {120, kHudSize}, true, {0, 0.5f});
    sumRect->GetComponent<RectTransform>()->pivot = {0, 0.5f};
    heads.textHeadSum = Label(w, sumRect, "HeadSum", "0", 36, theme::kPrimaryDark, true);
    heads.textHeadSum->alignment = TextAlign::Left;
    heads.textHeadSum->wrap = false;
    heads.headTarget = counter;
}

// The question menu with one record per level and the animator of its states.
void BuildQuestionMenu(World& w, GameObject* root, LevelUiArt* art, UImanager& ui, const std::vector<const LevelData*>& byIndex) {
    // Question menu: shown by its "Show" state, the answers revealed once "Show" has played. A
    // light scrim and the cream card frame the question record (its text is the card's title).
    GameObject* menu = Full(w, root, "QuestionMenu", false);
    ui.menu = menu;
    Image* veil = Named(ui::MakePanel(menu->transform(), {}, theme::Rgb(0x3B1F2B, 0.18f), false), "Scrim");
    veil->rectTransform()->Stretch();
    veil->cornerRadius = 0;
    veil->raycastTarget = false;
    Image* card = Named(ui::MakePanel(menu->transform(), {.position = {0, 2}, .size = {900, 524}}), "Card");
    card->raycastTarget = false;
    ui::Portrait(card, {.anchor = {0.5f, 0}, .position = {0, 40}, .size = {700, 650}, .pivot = {0.5f, 0}});  // low: the scene above stays in view
    Icon(&card->gameObject(), art->Get(HudIcon::Heart), {.anchor = {0.5f, 1}, .position = {0, 0}, .size = {56, 56}},
         theme::kHeart, "Badge");
    GameObject* content = Full(w, menu, "contentAnswerLevel");
    ui.contentAnswerLevel = content;
    BuildQuestionRecords(w, content, card->rectTransform(), byIndex);
    Image* cover = Named(ui::MakePanel(menu->transform(), {}, glm::vec4(0.0f), false), "RunnerCover");
    cover->rectTransform()->Stretch();
    cover->raycastTarget = true;
    cover->gameObject().SetActive(false);
    menu->AddComponent<AnswersUnderRunner>()->cover = &cover->gameObject();
    GameObject* animObj = w.CreateObject("QuestionMenuAnimator", &root->transform());
    auto* anim = animObj->AddComponent<UiStateAnimator>();
    anim->target = menu;
    anim->states["Show"] = {0.5, true, false};
    anim->states["Close"] = {0.5, false, true};
    Ref<UImanager> uiRef(&ui);
    anim->onStateEnd.AddListener([uiRef](const std::string& state) {
        if (state == "Show" && uiRef) uiRef->ShowMenu();
    });
    ui.AMIN = anim;
}

// The heart-gain presentation.
void BuildHeartGain(World& w, GameObject* root, LevelUiArt* art, HeadEffctUi& heads) {
    // Heart-gain presentation: the scene dims, a glow and a caption frame the big heart, which
    // counts the gain up, then flies to the counter (all three nodes share the counter's anchor).
    GameObject* headPanel = Full(w, root, "HeadPanel", false);
    headPanel->AddComponent<Image>()->color = theme::Rgb(0x3B1F2B, 0.22f);  // light: the counter stays clear
    heads.panelShowHeadEffct = headPanel;
    Image* glow = Icon(headPanel, art->Get(HudIcon::Glow), {.position = {0, 50}, .size = {460, 460}},
                       theme::Rgb(0xFFE3A3, 0.9f), "Glow");
    glow->raycastTarget = false;
    Text* gainTitle = Named(ui::MakeLabel(headPanel->transform(), Caption("UI_HeartsEarned", "Em ấy thích điều đó!"),
                                          {.position = {0, 214}, .size = {900, 64}}, 44, theme::kTextOnPrimary),
                            "Title");
    ui::Portrait(gainTitle, {.position = {0, 214}, .size = {680, 64}});
    gainTitle->bold = true;
    gainTitle->wrap = false;
    gainTitle->outlineColor = theme::kPrimaryDark;
    heads.headPostion = Rect(w, root, "HeadStart", {-640, -310}, {10, 10}, true, {1, 1});
    ui::Portrait(heads.headPostion->GetComponent<RectTransform>(), {.anchor = {1, 1}, .position = {-360, -590}, .size = {10, 10}});
    heads.headBigObject = Rect(w, root, "HeadBig", {-184, kHudTop}, {10, 10}, true, {1, 1});
    GameObject* headImage = Rect(w, root, "HeadImage", {-640, -310}, {160, 160}, false, {1, 1});
    auto* bigHeart = headImage->AddComponent<Image>();
    bigHeart->sprite = art->Get(HudIcon::BigHeart);
    bigHeart->raycastTarget = false;
    heads.headImage = headImage;
    heads.textHead = Label(w, headImage, "Gain", "", 50, theme::kTextOnPrimary, true);
    heads.textHead->rectTransform()->anchoredPosition = {0, 10};
    heads.textHead->outlineColor = theme::Rgb(0xB8304F);
    heads.textHead->wrap = false;
    heads.speedMove = 1400.0f;  // canvas units per second
}

// The rewarded offer (phone builds).
void BuildRewardOffer(World& w, GameObject* root, LevelUiArt* art, HeadEffctUi& heads) {
    // The rewarded offer: a card with its countdown, the advert button (+hearts) and continue.
    GameObject* reward = Rect(w, root, "RewardPanel", {0, -40}, {640, 400}, false);
    CardLook(reward->AddComponent<Image>());
    Text* rewardTitle = Named(ui::MakeLabel(reward->transform(), Caption("UI_RewardTitle", "Nhận thêm tim"),
                                            {.anchor = {0.5f, 1}, .position = {0, -52}, .size = {580, 60}},
                                            theme::kTitleSize, theme::kPrimaryDark),
                              "Title");
    rewardTitle->bold = true;
    rewardTitle->wrap = false;
    Named(ui::MakeLabel(reward->transform(), Caption("UI_RewardHint", "Xem một quảng cáo ngắn để nhận thêm"),
                        {.anchor = {0.5f, 1}, .position = {0, -104}, .size = {600, 44}}, 28, theme::kTextMuted),
          "Hint")->wrap = false;
    Slider* slider = Named(ui::MakeSlider(reward->transform(), {.anchor = {0.5f, 1}, .position = {0, -150}, .size = {520, 24}}, 0),
                           "Countdown");
    if (slider->handleRect) slider->handleRect->gameObject().SetActive(false);
    slider->maxValue = 50;
    slider->wholeNumbers = true;
    slider->SetValueWithoutNotify(0);
    heads.slider = slider;
    Button* ads = PillButton(reward, "AdsButton", "+10", {.anchor = {0.5f, 0}, .position = {0, 164}, .size = {340, 84}});
    Icon(&ads->gameObject(), art->Get(HudIcon::Heart), {.position = {-58, 0}, .size = {48, 48}}, theme::kTextOnPrimary, "Heart");
    Text* adsLabel = CaptionOf(ads);
    RectTransform* adsRect = adsLabel->rectTransform();
    adsRect->anchorMin = adsRect->anchorMax = adsRect->pivot = {0.5f, 0.5f};
    adsRect->anchoredPosition = {-26, 0};
    adsRect->sizeDelta = {150, 84};
    adsRect->pivot = {0, 0.5f};
    adsLabel->fontSize = 40;
    adsLabel->alignment = TextAlign::Left;
    heads.textHeadADS = adsLabel;
    Button* cont = PillButton(reward, "ContinueButton", Caption("UI_Continue", "Tiếp tục"),
                              {.anchor = {0.5f, 0}, .position = {0, 62}, .size = {260, 64}}, ui::ButtonStyle::Secondary);
    heads.rewarPanel = reward;
    Ref<HeadEffctUi> headsRef(&heads);
    ads->onClick.AddListener([headsRef] {
        if (headsRef) headsRef->OnClickADS();
    });
    cont->onClick.AddListener([headsRef] {
        if (headsRef) headsRef->OnClickContinued();
    });
}

// The girl-information panel and its button.
void BuildInfoPanel(World& w, GameObject* root, LevelUiArt* art, HeadEffctUi& heads) {
    Ref<HeadEffctUi> headsRef(&heads);
    // Girl-information panel with one card per girl: her portrait, name, hearts and progress.
    Button* info = RoundButton(root, "InfoButton", art->Get(HudIcon::Info),
                               {.anchor = {0, 1}, .position = {60, kHudTop}, .size = {kHudSize, kHudSize}});
    info->onClick.AddListener([headsRef] {
        if (headsRef) headsRef->OnShowInfor();
    });
    GameObject* infoPanel = Rect(w, root, "InfoPanel", {0, 0}, {760, 470}, false);
    ui::Portrait(infoPanel->GetComponent<RectTransform>(), {.size = {700, 470}});
    CardLook(infoPanel->AddComponent<Image>());
    Text* infoTitle = Named(ui::MakeLabel(infoPanel->transform(), Caption("UI_Info", "Thông tin"),
                                          {.anchor = {0.5f, 1}, .position = {0, -52}, .size = {560, 60}},
                                          theme::kTitleSize, theme::kPrimaryDark),
                            "Title");
    infoTitle->bold = true;
    ui::Portrait(infoTitle, {.anchor = {0.5f, 1}, .position = {0, -52}, .size = {500, 60}});  // clear of the close button
    GameObject* cards[3];
    for (int g = 0; g < 3; ++g) {
        cards[g] = Rect(w, infoPanel, "Card G" + std::to_string(g + 1), {0, -40}, {680, 300});
        ui::Portrait(cards[g]->GetComponent<RectTransform>(), {.position = {0, -40}, .size = {660, 300}});
        CardLook(cards[g]->AddComponent<Image>(), theme::kPanelTint)->raycastTarget = false;
        Image* face = Icon(cards[g], art->Portrait(g), {.anchor = {0, 0.5f}, .position = {140, 0}, .size = {220, 220}},
                           glm::vec4(1.0f), "Portrait");
        face->cornerRadius = 24;
        face->outlineWidth = 5;
        face->outlineColor = theme::kPanel;
        auto* cardInfo = cards[g]->AddComponent<GirlInfoCard>();
        auto row = [&](const std::string& rowName, float y) {
            GameObject* o = Rect(w, cards[g], rowName, {280, y}, {370, 60}, true, {0, 0.5f});
            o->GetComponent<RectTransform>()->pivot = {0, 0.5f};
            return o;
        };
        cardInfo->nameText = Label(w, row("Name", 88), "Text", "", 40, theme::kPrimaryDark, true);
        cardInfo->nameText->alignment = TextAlign::Left;
        cardInfo->nameText->wrap = false;
        GameObject* score = row("Score", 8);
        Icon(score, art->Get(HudIcon::Heart), {.anchor = {0, 0.5f}, .position = {20, 0}, .size = {40, 40}}, theme::kHeart, "Heart");
        cardInfo->scoreText = Label(w, score, "Text", "", 34, theme::kText, true);
        cardInfo->scoreText->rectTransform()->anchoredPosition = {27, 0};
        cardInfo->scoreText->rectTransform()->sizeDelta = {-54, 0};
        cardInfo->scoreText->alignment = TextAlign::Left;
        Named(ui::MakeLabel(cards[g]->transform(), Caption("UI_Progress", "Tiến trình"),
                            {.anchor = {0, 0.5f}, .position = {280, -62}, .size = {370, 40}, .pivot = {0, 0.5f}},
                            28, theme::kTextMuted, TextAlign::Left),
              "ProgressCaption");
        cardInfo->progressText = Label(w, row("Progress", -106), "Text", "", 34, theme::kText, true);
        cardInfo->progressText->alignment = TextAlign::Left;
    }
    heads.panelShowInfor = infoPanel;
    heads.panelShowInforG1 = cards[0];
    heads.panelShowInforG2 = cards[1];
    heads.panelShowInforG3 = cards[2];
    Ref<GameObject> infoRef(infoPanel);
    RoundButton(infoPanel, "CloseButton", art->Get(HudIcon::Close), {.anchor = {1, 1}, .position = {-52, -52}, .size = {64, 64}})
        ->onClick.AddListener([infoRef] {
            if (infoRef) infoRef->SetActive(false);
        });
}

// The advert button of phone builds.
void BuildAdvertButton(GameObject* root, UImanager& ui) {
    Ref<UImanager> uiRef(&ui);
    // The advert button of phone builds (shown by the UI's start): an interstitial on request.
    Button* advert = PillButton(root, "AdvertButton", Caption("UI_Advert", "Quà"),
                                {.anchor = {0, 1}, .position = {60 + 2 * (kHudSize + 16) + 24, kHudTop}, .size = {120, kHudSize}},
                                ui::ButtonStyle::Secondary);
    advert->gameObject().SetActive(false);
    advert->onClick.AddListener([uiRef] {
        if (uiRef) uiRef->OnShowInterOnmenuClick();
    });
    ui.interBtn = &advert->gameObject();
}

// The runner's skip buttons.
void BuildSkipButtons(World& w, GameObject* root, UImanager& ui) {
    // Mini-game skip buttons (the level scene moves them onto the runner's game-over panel and binds
    // what they do: HandOverSkipButtons).
    Button* skip = PillButton(root, "SkipButton", Caption("MG_Skip", "Bỏ qua (-5 ♥)"),
                              {.anchor = {1, 0}, .position = {-150, 60}, .size = {240, 72}}, ui::ButtonStyle::Secondary);
    CaptionOf(skip)->fontSize = theme::kMinTextSize;
    skip->gameObject().SetActive(false);
    ui.skipBtn = &skip->gameObject();
    Button* skipAds = PillButton(root, "SkipAdsButton", Caption("UI_Skip", "Bỏ qua"),
                                 {.anchor = {1, 0}, .position = {-150, 60}, .size = {240, 72}});
    ui.skipTxxt = &Named(CaptionOf(skipAds), "Skip")->gameObject();
    ui.continuedTxxt =
        &Label(w, &skipAds->gameObject(), "Continue", Caption("UI_Continue", "Tiếp tục"), theme::kButtonTextSize, theme::kTextOnPrimary, true)->gameObject();
    skipAds->gameObject().SetActive(false);
    ui.skipBtnADS = &skipAds->gameObject();
}

// The pause button and panel; returns the pause card and the HUD's back button.
GameObject* BuildPausePanel(World& w, GameObject* root, LevelUiArt* art, UImanager& ui, HeadEffctUi& heads, Button*& back) {
    Ref<UImanager> uiRef(&ui);
    // Pause button, pause panel (a centred card on a scrim), and the black fade on top of everything.
    Button* pause = RoundButton(root, "PauseButton", art->Get(HudIcon::Pause),
                                {.anchor = {0, 1}, .position = {60 + kHudSize + 16, kHudTop}, .size = {kHudSize, kHudSize}});
    BuildReadingHud(w, *root, -(184 + 210 / 2 + 16), kHudTop, kHudSize);  // backlog, skip: left of the hearts
    back = BuildRollbackButton(*root, -(184 + 210 / 2 + 16), kHudTop, kHudSize);     // and left of them, back a line
    // The open backlog takes Escape (it closes) before the pause panel does.
    ui.escapeTaken = [] {
        ReadingPace* pace = ReadingPace::current();
        return pace && pace->backlogOpen();
    };
    GameObject* exitPanel = Full(w, root, "ExitPanel", false);
    exitPanel->AddComponent<Image>()->color = theme::kScrim;
    Image* pauseCard = Named(ui::MakePanel(exitPanel->transform(), {.position = {0, -36}, .size = {560, 580}}), "Card");
    pauseCard->raycastTarget = false;
    Text* pauseTitle = Named(ui::MakeLabel(pauseCard->transform(), Caption("UI_Paused", "Tạm dừng"),
                                           {.anchor = {0.5f, 1}, .position = {0, -54}, .size = {500, 60}},
                                           theme::kTitleSize, theme::kPrimaryDark),
                             "Title");
    pauseTitle->bold = true;
    // The second display of the score: a pill under the title.
    Image* showPill = Named(ui::MakePanel(exitPanel->transform(), {.position = {0, 116}, .size = {180, 60}}, theme::kPanelTint), "ScorePill");
    showPill->cornerRadius = 30;
    showPill->raycastTarget = false;
    Icon(&showPill->gameObject(), art->Get(HudIcon::Heart), {.anchor = {0, 0.5f}, .position = {44, 0}, .size = {38, 38}},
         theme::kHeart, "Heart");
    GameObject* show = Rect(w, exitPanel, "HeadSumShow", {39, 116}, {110, 60});
    heads.textHeadSumShow = Label(w, show, "Text", "0", 34, theme::kPrimaryDark, true);
    heads.textHeadSumShow->alignment = TextAlign::Left;
    heads.textHeadSumShow->wrap = false;
    Button* resume = PillButton(exitPanel, "ContinueButton", Caption("UI_Continue", "Tiếp tục"), {.position = {0, 22}, .size = {400, 80}});
    Button* home = PillButton(exitPanel, "BackHomeButton", Caption("UI_Home", "Về trang chủ"), {.position = {0, -248}, .size = {400, 72}},
                              ui::ButtonStyle::Secondary);
    ui.exitPanel = exitPanel;
    pause->onClick.AddListener([uiRef] {
        if (uiRef) uiRef->OnExit();
    });
    resume->onClick.AddListener([uiRef] {
        if (uiRef) uiRef->OnContinue();
    });
    home->onClick.AddListener([uiRef] {
        if (uiRef) uiRef->OnBackHome();
    });
    // The settings (language, reading, text size, sound), opened over the pause panel.
    Button* settings = PillButton(exitPanel, "SettingsButton", Caption("Cài đặt", "Cài đặt"), {.position = {0, -72}, .size = {400, 72}},
                                  ui::ButtonStyle::Secondary);
    settings->onClick.AddListener([uiRef] {
        if (uiRef) uiRef->OnSettings();
    });
    // The photo settings, opened over the pause panel (the settings panel's avatar page).
    Button* avatars = PillButton(exitPanel, "AvatarButton", Caption("UI_Avatar", "Ảnh nhân vật"), {.position = {0, -160}, .size = {400, 72}},
                                 ui::ButtonStyle::Secondary);
    avatars->onClick.AddListener([uiRef] {
        if (uiRef) uiRef->OnChangeAvt();
    });
    return &pauseCard->gameObject();
}

// The black fade on top of everything.
void BuildFade(World& w, GameObject* root, UImanager& ui, HeadEffctUi& heads) {
    GameObject* fade = Full(w, root, "FadePanel", false);
    auto* black = fade->AddComponent<Image>();
    black->color = {0.0f, 0.0f, 0.0f, 0.0f};
    black->raycastTarget = false;
    ui.panel = black;
    ui.headEffctUi = &heads;
}

}  // namespace

void BuildLevelUi(World& w, const std::vector<const LevelData*>& byIndex, UImanager& ui, HeadEffctUi& heads) {
    GameObject* root = w.CreateObject("LevelUI");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 10;
    ui::Reflow(canvas);  // upright: the HUD in two rows, the question card low with its answers stacked
    root->AddComponent<RectTransform>()->Stretch();
    auto* art = root->AddComponent<LevelUiArt>();

    BuildHeartCounter(w, root, art, heads);
    BuildQuestionMenu(w, root, art, ui, byIndex);
    BuildSmallChoicePanel(w, *root);
    BuildHeartGain(w, root, art, heads);
    BuildRewardOffer(w, root, art, heads);
    BuildInfoPanel(w, root, art, heads);
    BuildAdvertButton(root, ui);
    BuildSkipButtons(w, root, ui);
    Button* back = nullptr;
    GameObject* pauseCard = BuildPausePanel(w, root, art, ui, heads, back);
    // Back a line, hide the interface, the keys list, the resume point.
    BuildReaderControls(w, *root, pauseCard, back);
    BuildFade(w, root, ui, heads);
}

}  // namespace kemora
