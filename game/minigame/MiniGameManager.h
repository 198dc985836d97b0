// The runner mini-game's controller: shows the mini-game for the current level, starts and
// restarts runs, keeps the score against the level's target, drives the game's speed-up,
// handles the end of a run by a hit (with a random reaction) and the win, the skips, and hands
// control back to the story director.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/minigame/BackSoryData.h"
#include "game/story/StoryPlugins.h"

namespace kemora {

class Animator;
class AudioSource;
class DinoController;
class HeartSlider;
class ObstacleSpawner;
class PlayableDirector;
class Slider;
class Text;

class MiniGameManager : public Component, public MiniGameHandOver {
public:
    std::vector<BackSoryData> storydt;
    static Ref<MiniGameManager> instance;
    Ref<DinoController> dino;
    Ref<DinoController> girl;
    Ref<ObstacleSpawner> spawner;
    Ref<Text> scoreText;
    Ref<GameObject> gameOverPanel;
    Ref<GameObject> gameOPanelObject;  // the mini-game's panel as a whole ("gameOPanel")
    Ref<GameObject> mestPanel;
    Ref<AudioSource> sound;
    Ref<Animator> aminGirl;
    int score = 0;
    bool playing = false;
    Ref<Slider> slider;
    int pointMax = 50;
    Ref<GameObject> skipBtn;
    std::vector<Ref<HeartSlider>> heartSliders;
    Ref<PlayableDirector> director;
    Ref<GameObject> cams;
    Ref<GameObject> cam;
    // The offline runner (the network watcher's): never the story's instance, it stores
    // nothing and never hands anything back to the story; a won offline run starts afresh.
    bool offline = false;

    // MiniGameHandOver
    void ShowMiniGame() override;
    GameObject* gameOPanel() override { return gameOPanelObject.get(); }

    void StartMiniGame();
    void RestartMiniGame();
    void StopMiniGame();
    void OnGameOver();
    void SkipGame();
    void SkipGameADS();
    void ReSpam();
    void ResetScore();

    // The Point property.
    int Point() const { return score; }
    void SetPoint(int v);

    // The target of a level: 4 x level, 250 at the proposal level, the index itself at 0 and 1.
    static int TargetFor(int level);
    // Runs won since the world began, and the last reaction group played (for watchers).
    int wins() const { return wins_; }
    // True from the story's hand-over (ShowMiniGame) until the win gives the story back.
    bool inStoryRun() const { return storyRun_; }

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;

private:
    const BackSoryData& Record() const;
    Routine HeartRoutine();
    Routine ScorePulse();
    Routine WinRoutine();
    void PlayReaction(const std::string& group);
    int wins_ = 0;
    bool storyRun_ = false;
};

}  // namespace kemora
