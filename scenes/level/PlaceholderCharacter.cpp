// Stand-in actor pose and bubble text.
#include "scenes/level/PlaceholderCharacter.h"

#include "engine/animation/Animator.h"
#include "engine/core/Localization.h"
#include "engine/ui/Graphic.h"

namespace kemora {

// Passes pose requests to the Animator beside it, shares one controller between actors, and
// refills a text from its term at each enable; a missing Animator or Text is skipped.
void PlaceholderPose::PlayAminOnStopTimeTine(const std::string& aminName) {
    if (Animator* a = GetComponent<Animator>()) a->Play(aminName);
}

// Only false acts, by dropping the controller; a later true does not put it back.
void PlaceholderPose::SetANIMATOR(bool isOn) {
    if (isOn) return;
    if (Animator* a = GetComponent<Animator>()) a->runtimeAnimatorController = nullptr;
}

std::shared_ptr<AnimatorController> PlaceholderPose::SharedController() {
    // Built on the first call, then the same object is returned to each caller, so a change to it
    // reaches them all.
    static auto controller = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "story";
        c->states = {"idie", "Sad Idle", "TucGian", "talk", "walk", "sit", "wave",
                     "laugh", "sad", "run", "jump", "fall", "die", "celebrate"};
        c->defaultState = "idie";
        return c;
    }();
    return controller;
}

void LocalizedLine::OnEnable() {
    if (Text* t = GetComponent<Text>()) t->text = Localization::Get(term);
}

}  // namespace kemora
