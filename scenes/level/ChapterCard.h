// Cards at a level's start: a chapter card (title and a short recap) over the first seconds of
// a level that opens a chapter, and a one-line "previously" card when a player resumes a story
// at any later level. The level's stage asks for them when the level starts.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

struct LevelData;
class Image;
class PlayableDirector;
class Text;

class LevelStartCards : public Component {
public:
    static Ref<LevelStartCards> instance;
    // The first level started in the scene is a resume (unless it is the story's first level);
    // later ones are reached by the advance. `director` plays the level from `startTime`: a
    // level entered past its opening shows the opening's lines as its card.
    void OnLevelStart(const LevelData& level, PlayableDirector* director = nullptr, double startTime = 0);
    // How long a card with these texts stays: at least `least`, and long enough to read.
    static float ReadableSeconds(const std::string& title, const std::string& line, float least);
    bool resumed() const { return !firstStart_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool firstStart_ = true;
};

// A card on its own overlay canvas that fades in, holds and fades out over `seconds`, then
// removes itself. `banner`: a strip at the top of the screen with one line, instead of the
// full-screen card.
class ChapterCard : public Component {
public:
    static ChapterCard* Show(World& world, const std::string& title, const std::string& line, float seconds, bool banner);
    float seconds = 5.0f;
    // The story waits under the card: `hold` stays paused until `storyUnder` seconds before the
    // card is gone, then plays on (unless a question or a runner has taken it meanwhile).
    Ref<PlayableDirector> hold;
    float storyUnder = 0;

protected:
    void Update() override;

private:
    float elapsed_ = 0;
    bool held_ = false;
    void HoldStory();
    Ref<Image> scrim_, panel_;
    Ref<Text> title_, line_;
};

}  // namespace kemora
