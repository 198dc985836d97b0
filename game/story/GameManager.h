// The level state: which girl is played, which level is playing, the heart score, the ending
// thresholds and the answer-click gate. When the level scene starts it loads the stored
// progress and starts the level.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/progress/GirlType.h"
#include "game/story/StoryConstants.h"

namespace kemora {

struct AnimatorController;
class AudioSource;
class GameObject;
class HeadEffctUi;
class Image;
class Sprite;

class GameManager : public Component {
public:
    GirlType girlType = GirlType::dreamy;
    static Ref<GameManager> instance;
    // The answer gate: true while the question's answers may be clicked (the level's phase,
    // owned by the director, holds it).
    bool canClick() const;
    int indexTimeLinelevel = 0;
    int headSum = 0;
    int badEnding = story::kBadEnding;
    int ending = story::kGoodEnding;
    int bestending = story::kBestEnding;
    bool girlIsTalking = false;
    bool manIsTalking = false;
    // The character the girl's and the man's line typed last (0 before any), which shapes
    // the speaker's mouth.
    char32_t girlTyped = 0;
    char32_t manTyped = 0;
    std::shared_ptr<AnimatorController> mainAmin;
    Ref<HeadEffctUi> headEffctUi;
    Ref<AudioSource> sound, sound1, sound2, sound3;  // the level's own audio players
    Ref<GameObject> level1meo;
    Ref<GameObject> levelGirl;
    Ref<Sprite> manSpt;
    Ref<Sprite> GirlSpt;

    GameManager();
    void LoadingGame();
    void LoadMyAvatar(Image* im);
    void LoadGirAvatar(Image* im);

protected:
    void Awake() override;
    void Start() override;
};

}  // namespace kemora
