// Question record: collecting answers, the pulse while they wait, judging a choice.
#include "game/story/AnswerLevel.h"

#include <algorithm>
#include <cctype>

#include "engine/core/GameObject.h"
#include "engine/services/Speech.h"
#include "engine/ui/Graphic.h"
#include "game/story/Ending.h"
#include "game/story/GameManager.h"
#include "game/story/StoryPlugins.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"

namespace kemora {

// Does nothing when player is empty or is not a CharacterPose, since the cast then gives null.
void CharacterSetup::Apply() const {
    auto* pose = dynamic_cast<CharacterPose*>(player.get());
    if (!pose) return;
    pose->PlayAminOnStopTimeTine(aminName);
    pose->SetANIMATOR(usingANIMATOR);
}

// Null means a value outside the three known girls; IsRight relies on that to choose its
// text-based rule.
const GirlTypeData* AnswerLevel::ForGirl(GirlType g) const {
    switch (g) {
        case GirlType::dreamy: return &mộngMơ;
        case GirlType::humorousPersonality: return &hàiHước;
        case GirlType::mature: return &trưởngThành;
    }
    return nullptr;
}

// "ending" anywhere in the word wins, even unlisted or beside "false": "false_ending" is right.
// Otherwise the answer must be listed and its word free of "false", so an empty word leaves the
// listing to decide.
bool AnswerLevel::Judge(const std::string& word, bool listed) {
    return word.find("ending") != std::string::npos ||
           (listed && word.find("false") == std::string::npos);
}

bool AnswerLevel::IsRight(const Text& txt, GirlType g) const {
    const GirlTypeData* d = ForGirl(g);
    Ending* e = txt.GetComponent<Ending>();
    const EnDingForTextAnser* rec = e ? e->ForGirl(g) : nullptr;
    std::string word;
    bool listed = false;
    if (d && rec) {
        word = rec->ending;
        listed = std::any_of(d->texTrue.begin(), d->texTrue.end(),
                             [&](const Ref<Text>& t) { return t.get() == &txt; });
    } else if (!d) {
        word = txt.text;  // an unknown girl: the answer's own text, lower case, never listed
        // Lower-casing lets "Ending A" match Judge's lower-case "ending". The unsigned char
        // parameter is needed because tolower is undefined for negative char values.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    } else if (d) {
        // No ending record for this girl: word stays empty, so the answer is right exactly when it
        // is listed in texTrue.
        listed = std::any_of(d->texTrue.begin(), d->texTrue.end(),
                             [&](const Ref<Text>& t) { return t.get() == &txt; });
    }
    return Judge(word, listed);
}

void AnswerLevel::OnChose(Text* txt) {
    GameManager* gm = GameManager::instance.get();
    LevelPhase* phase = TimelineEvent::livePhase();
    // Clicks outside the open phase end here, before anything is judged or shown.
    if (!gm || !phase || !txt || !phase->answersOpen()) return;
    const bool right = IsRight(*txt, gm->girlType);
    phase->TakeAnswer(right);  // the gate closes: no second choice
    if (UImanager* ui = UImanager::instance.get()) ui->OnChose(this, txt, right);
}

void AnswerLevel::OnEnable() {
    // Rebuilt from the direct children on each enable, in child order, which is also the pulse
    // order; children added later are not pulsed until the next enable.
    question.clear();
    for (Transform* child : transform().children()) question.emplace_back(&child->gameObject());
    effct_ = StartCoroutine(Effct());
    // Reading aloud: the question as it opens, after the line being said; the answers say
    // themselves as the keys focus them.
    if (Text* label = GetComponent<Text>()) Speech::Say(label->text, Speech::kQueue);
}

void AnswerLevel::OnDisable() {
    question.clear();
    // The pulse indexes question after its waits without checking the size again, so it must not
    // outlive the cleared list.
    StopCoroutine(effct_);
}

// Each answer grows by 0.01 for ten steps and shrinks for ten, ending at its starting scale: 20
// waits of 0.02 s plus a 0.2 s pause, about 0.6 s per answer. canClick is checked only between
// passes, so a pass under way runs to its end.
Routine AnswerLevel::Effct() {
    for (;;) {
        co_await WaitUntil([] { return GameManager::instance && GameManager::instance->canClick(); });
        for (size_t i = 0; i < question.size(); ++i) {
            for (int step = 1; step <= 20; ++step) {
                // An answer object that is gone is skipped, but its turn still takes the same
                // time.
                if (GameObject* a = question[i].get()) a->transform().localScale += glm::vec3(step <= 10 ? 0.01f : -0.01f);
                co_await Wait(0.02);
            }
            co_await Wait(0.2);
        }
        co_await NextFrame();  // an empty list must not spin inside one frame
    }
}

}  // namespace kemora
