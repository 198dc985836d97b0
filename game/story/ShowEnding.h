// ShowEnding: the score reveal of the last level. Each time its object becomes active it pauses
// the story timeline, fills the score bar from 0 to the heart score over five seconds with a
// counter reading the bar, reveals the earned ending's title with a grow and a pulse, plays the
// success or failure fanfare, shows the success object and resumes the timeline.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/story/StoryConstants.h"

namespace kemora {

class GameObject;
class GameManager;
class Slider;
class Text;

enum class EndingKind { alone, bad, good, best };

// The ending a heart score earns under the level state's thresholds (strict less-than, in order
// badEnding, ending, bestending; a score equal to a threshold earns the higher ending).
EndingKind ClassifyEnding(int score, int badEnding, int ending, int bestending);
// The same with the live level state's score and thresholds (defaults when there is none).
EndingKind ClassifyCurrentEnding();
const char* EndingName(EndingKind kind);  // "alone", "bad", "good", "best"

class ShowEnding : public Component {
public:
    // The fanfare counts a score from this on as success, whatever the thresholds are.
    static constexpr int kSuccessScore = story::kSuccessScore;

    Ref<Text> scoreText;
    Ref<Text> alonending;
    Ref<Text> alonending_Show;
    Ref<Text> badending;
    Ref<Text> badending_Show;
    Ref<Text> goodending;
    Ref<Text> goodending_Show;
    Ref<Text> bestending;
    Ref<Text> bestending_Show;
    Ref<GameObject> fxno;
    Ref<GameObject> fxhut;
    Ref<GameObject> succesOb;
    Ref<kemora::Slider> Slider;  // the field keeps the scene's name

    // Working values of the reveal, readable for inspection.
    float startValue = 0, duration = 0, elapsed = 0, targetValue = 0;
    Ref<GameObject> ob;
    int step = 0;

    // Raised when the reveal has resumed the story timeline (a run mode can watch it).
    bool finished() const { return finished_; }

protected:
    void OnEnable() override;

private:
    Routine DelayEnding();
    Routine DelayEnding(Ref<GameObject> title);
    bool finished_ = false;
};

}  // namespace kemora
