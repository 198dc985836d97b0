// Level UI layout (1280 x 720 reference canvas) and its wiring to UImanager and HeadEffctUi.
#include "scenes/level/LevelUi.h"

#include "engine/core/Localization.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/story/Answer.h"
#include "game/story/AnswerLevel.h"
#include "game/story/Ending.h"
#include "game/story/GirlInfoCard.h"
#include "game/story/HeadEffctUi.h"
#include "game/story/UImanager.h"
#include "game/story/UiStateAnimator.h"

namespace kemora {

namespace {

const glm::vec4 kPink{0.98f, 0.80f, 0.86f, 1.0f};
const glm::vec4 kInk{0.25f, 0.12f, 0.2f, 1.0f};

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

Text* Label(World& w, GameObject* parent, const std::string& name, const std::string& text, float size = 30) {
    GameObject* o = Full(w, parent, name);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = kInk;
    return t;
}

Button* MakeButton(World& w, GameObject* parent, const std::string& name, const std::string& caption,
                   glm::vec2 pos, glm::vec2 size, glm::vec2 anchor = {0.5f, 0.5f}) {
    GameObject* o = Rect(w, parent, name, pos, size, true, anchor);
    auto* img = o->AddComponent<Image>();
    img->color = kPink;
    img->cornerRadius = 18;
    auto* b = o->AddComponent<Button>();
    b->targetGraphic = img;
    if (!caption.empty()) Label(w, o, "Text", caption, 28);
    return b;
}

// A UI caption by term, or its Vietnamese text while a table lacks the term.
std::string Caption(const std::string& term, const std::string& vietnamese) {
    return Localization::Has(term, Localization::currentLanguage()) ? Localization::Get(term) : vietnamese;
}

}  // namespace

void BuildLevelUi(World& w, const std::vector<const LevelData*>& byIndex, UImanager& ui, HeadEffctUi& heads) {
    GameObject* root = w.CreateObject("LevelUI");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 10;
    root->AddComponent<RectTransform>()->Stretch();

    // Heart counter (top right) and the second display (top left).
    GameObject* counter = Rect(w, root, "HeadCounter", {-110, -50}, {160, 64}, true, {1, 1});
    counter->AddComponent<Image>()->color = kPink;
    heads.textHeadSum = Label(w, counter, "HeadSum", "0");
    heads.headTarget = counter;
    GameObject* show = Rect(w, root, "HeadSumShow", {110, -50}, {160, 64}, true, {0, 1});
    heads.textHeadSumShow = Label(w, show, "Text", "0");

    // Question menu: shown by its "Show" state, the answers revealed once "Show" has played.
    GameObject* menu = Full(w, root, "QuestionMenu", false);
    ui.menu = menu;
    GameObject* content = Full(w, menu, "contentAnswerLevel");
    ui.contentAnswerLevel = content;
    for (size_t i = 0; i < byIndex.size(); ++i) {
        const LevelData* level = byIndex[i];
        std::string name = (i < 10 ? "AnswerLevel_0" : "AnswerLevel_") + std::to_string(i);
        GameObject* rec = Rect(w, content, name, {0, 190}, {1000, 80}, false);
        auto* label = rec->AddComponent<Text>();
        label->fontSize = 34;
        label->color = kInk;
        auto* record = rec->AddComponent<AnswerLevel>();
        if (!level || !level->question.present) continue;
        const QuestionData& q = level->question;
        label->text = Localization::Get(q.text);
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
            Button* b = MakeButton(w, rec, "Answer " + std::to_string(a + 1), "",
                                   {0, -130.0f - 115.0f * static_cast<float>(a)}, {780, 92});
            Text* t = Label(w, &b->gameObject(), "Text", Localization::Get(ad.text), 28);
            auto* e = t->gameObject().AddComponent<Ending>();
            e->EndingName = ad.EndingName;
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

    // Heart-gain presentation.
    GameObject* headPanel = Full(w, root, "HeadPanel", false);
    headPanel->AddComponent<Image>()->color = {0.0f, 0.0f, 0.0f, 0.35f};
    heads.panelShowHeadEffct = headPanel;
    heads.headPostion = Rect(w, root, "HeadStart", {-110 - 530, -50 - 260}, {10, 10}, true, {1, 1});
    heads.headBigObject = Rect(w, root, "HeadBig", {-110, -50}, {10, 10}, true, {1, 1});
    GameObject* headImage = Rect(w, root, "HeadImage", {-640, -310}, {160, 160}, false, {1, 1});
    headImage->AddComponent<Image>()->color = {0.93f, 0.25f, 0.4f, 1.0f};
    heads.headImage = headImage;
    heads.textHead = Label(w, headImage, "Gain", "", 44);
    heads.speedMove = 1400.0f;  // canvas units per second
    GameObject* reward = Rect(w, root, "RewardPanel", {0, -40}, {620, 300}, false);
    reward->AddComponent<Image>()->color = kPink;
    GameObject* sliderObj = Rect(w, reward, "Countdown", {0, 100}, {520, 24});
    sliderObj->AddComponent<Image>()->color = {1, 1, 1, 1};
    auto* slider = sliderObj->AddComponent<Slider>();
    slider->maxValue = 50;
    slider->wholeNumbers = true;
    heads.slider = slider;
    Button* ads = MakeButton(w, reward, "AdsButton", "", {0, 10}, {300, 80});
    heads.textHeadADS = Label(w, &ads->gameObject(), "Text", "+10", 32);
    Button* cont = MakeButton(w, reward, "ContinueButton", Caption("UI_Continue", "Tiếp tục"), {0, -90}, {300, 70});
    heads.rewarPanel = reward;
    Ref<HeadEffctUi> headsRef(&heads);
    ads->onClick.AddListener([headsRef] {
        if (headsRef) headsRef->OnClickADS();
    });
    cont->onClick.AddListener([headsRef] {
        if (headsRef) headsRef->OnClickContinued();
    });

    // Girl-information panel with one card per girl.
    Button* info = MakeButton(w, root, "InfoButton", "i", {290, -50}, {64, 64}, {0, 1});
    info->onClick.AddListener([headsRef] {
        if (headsRef) headsRef->OnShowInfor();
    });
    GameObject* infoPanel = Rect(w, root, "InfoPanel", {0, 0}, {700, 460}, false);
    infoPanel->AddComponent<Image>()->color = kPink;
    GameObject* cards[3];
    for (int g = 0; g < 3; ++g) {
        cards[g] = Rect(w, infoPanel, "Card G" + std::to_string(g + 1), {0, 40}, {600, 300});
        auto* card = cards[g]->AddComponent<GirlInfoCard>();
        card->nameText = Label(w, Rect(w, cards[g], "Name", {0, 100}, {560, 60}), "Text", "", 36);
        card->scoreText = Label(w, Rect(w, cards[g], "Score", {0, 20}, {560, 60}), "Text", "", 32);
        card->progressText = Label(w, Rect(w, cards[g], "Progress", {0, -60}, {560, 60}), "Text", "", 32);
    }
    heads.panelShowInfor = infoPanel;
    heads.panelShowInforG1 = cards[0];
    heads.panelShowInforG2 = cards[1];
    heads.panelShowInforG3 = cards[2];
    Ref<GameObject> infoRef(infoPanel);
    MakeButton(w, infoPanel, "CloseButton", "X", {300, 190}, {64, 64})->onClick.AddListener([infoRef] {
        if (infoRef) infoRef->SetActive(false);
    });

    // Mini-game skip buttons (the mini-game binds what they do).
    Button* skip = MakeButton(w, root, "SkipButton", "", {-120, 60}, {200, 70}, {1, 0});
    skip->gameObject().SetActive(false);
    ui.skipBtn = &skip->gameObject();
    Button* skipAds = MakeButton(w, root, "SkipAdsButton", "", {-120, 60}, {200, 70}, {1, 0});
    ui.skipTxxt = &Label(w, &skipAds->gameObject(), "Skip", Caption("UI_Skip", "Bỏ qua"), 26)->gameObject();
    ui.continuedTxxt = &Label(w, &skipAds->gameObject(), "Continue", Caption("UI_Continue", "Tiếp tục"), 26)->gameObject();
    skipAds->gameObject().SetActive(false);
    ui.skipBtnADS = &skipAds->gameObject();

    // Pause button, pause panel, and the black fade on top of everything.
    Button* pause = MakeButton(w, root, "PauseButton", "II", {380, -50}, {64, 64}, {0, 1});
    GameObject* exitPanel = Full(w, root, "ExitPanel", false);
    exitPanel->AddComponent<Image>()->color = {0.0f, 0.0f, 0.0f, 0.55f};
    Button* resume = MakeButton(w, exitPanel, "ContinueButton", Caption("UI_Continue", "Tiếp tục"), {0, 60}, {360, 90});
    Button* home = MakeButton(w, exitPanel, "BackHomeButton", Caption("UI_Home", "Về trang chính"), {0, -60}, {360, 90});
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
    // The photo settings, opened over the pause panel (the settings panel's avatar page).
    Button* avatars = MakeButton(w, exitPanel, "AvatarButton", Caption("UI_Avatar", "Ảnh nhân vật"), {0, -180}, {360, 90});
    avatars->onClick.AddListener([uiRef] {
        if (uiRef) uiRef->OnChangeAvt();
    });
    GameObject* fade = Full(w, root, "FadePanel", false);
    auto* black = fade->AddComponent<Image>();
    black->color = {0.0f, 0.0f, 0.0f, 0.0f};
    black->raycastTarget = false;
    ui.panel = black;
    ui.headEffctUi = &heads;
}

}  // namespace kemora
