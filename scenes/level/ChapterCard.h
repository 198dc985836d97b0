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
class Text;

class LevelStartCards : public Component {
public:
    static Ref<LevelStartCards> instance;
    // The first level started in the scene is a resume (unless it is the story's first level);
    // later ones are reached by the advance.
    void OnLevelStart(const LevelData& level);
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

protected:
    void Update() override;

private:
    float elapsed_ = 0;
    Ref<Image> scrim_, panel_;
    Ref<Text> title_, line_;
};

}  // namespace kemora
