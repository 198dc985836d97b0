// One level's question record: per girl the liked answers and the branch groups for a right
// and a wrong answer, the characters' poses while the question waits, and its answer objects
// (its direct children). Judges a choice and hands it to the level UI.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/progress/GirlType.h"

namespace kemora {

class GameObject;
class Text;

struct GirlTypeData {
    std::vector<Ref<Text>> texTrue;  // the answers this girl likes
    std::string endingStory;         // branch group after a right answer
    std::string falseStory;          // branch group after a wrong answer
};

// A character's pose while the timeline is stopped at the question. `player` is the
// character's pose handle: a component implementing CharacterPose (StoryPlugins.h).
struct CharacterSetup {
    Ref<Component> player;
    std::string aminName = "idie";
    bool usingANIMATOR = true;
    // Plays the pose and applies the controller switch when a player is set.
    void Apply() const;
};

struct isCorectType {
    Ref<Text> textCorect;
};

class AnswerLevel : public Component {
public:
    std::string detal;
    GirlTypeData mộngMơ;
    GirlTypeData hàiHước;
    GirlTypeData trưởngThành;
    CharacterSetup mAinMan;
    CharacterSetup mainGirl;
    std::vector<Ref<GameObject>> question;

    // The girl's record; null for a girl type outside the three.
    const GirlTypeData* ForGirl(GirlType g) const;
    // The verdict of an answer text for a girl: its own word containing "ending" is right,
    // containing "false" is wrong, otherwise the girl's liked list decides.
    static bool Judge(const std::string& word, bool listed);
    bool IsRight(const Text& txt, GirlType g) const;
    // Called with the chosen answer's text widget.
    void OnChose(Text* txt);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine Effct();
    RoutineHandle effct_;
};

}  // namespace kemora
