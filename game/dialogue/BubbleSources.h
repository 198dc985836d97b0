// What a speech bubble reads from the level UI: the answer the player chose and the three avatar
// templates (man, girl, lone man). Kept behind one small face so the bubble code does not depend
// on how the level UI stores them.
#pragma once
#include <string>

namespace kemora {

class GameObject;

struct BubbleSources {
    // False when no live level UI exists.
    static bool UiPresent();
    static std::string AnswerChose();
    // The template copied beside world-space bubbles: 1 man, 2 girl, 3 man alone.
    static GameObject* AvatarTemplate(int id);
};

}  // namespace kemora
