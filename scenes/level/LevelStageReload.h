// Live reload of the level content for writers (with --dev): the content folder is watched
// (and F5 asks at once); after an edit the whole folder is read again with the checker's
// readers. Good content goes to every level and the playing level is rebuilt in place at the
// same timeline time; content the checker refuses changes nothing that plays and its first
// problems stay on screen until a good edit follows.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class ContentWatcher;
class GameObject;
class Text;
class World;

class LevelReload : public Component {
public:
    // An editor's save is a few writes (and a rename): the reload waits until the folder has
    // been quiet this long, in real time.
    static constexpr double kQuietSeconds = 0.3;
    // How many of the checker's problems the notice lists (the rest are counted).
    static constexpr int kShownProblems = 3;
    static Ref<LevelReload> instance;

    // Reads the content folder now. True when the checker passed it and it was taken.
    bool ReloadNow();
    // Asks for a reload at the next frame, as F5 does (the browser page calls it once it has
    // copied the dev server's folder in). False when no level with live reload is playing.
    static bool Request();
    // The notice's text while refused content is on screen, else "".
    std::string shownProblem() const;
    bool watching() const;

    LevelReload();
    ~LevelReload() override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowProblem(const std::string& text);
    void HideProblem();

    std::unique_ptr<ContentWatcher> watcher_;
    bool pending_ = false;
    static inline bool requested_ = false;
    double lastChange_ = 0;
    Ref<GameObject> notice_;
    Ref<Text> noticeText_;
};

// Adds the reload to the level scene.
void AddLevelReload(World& world);

}  // namespace kemora
