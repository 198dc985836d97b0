// The on-screen notices about kept files, over every scene, in the player's language; the game
// keeps playing underneath:
//   - "progress is not being saved" (the data folder is read-only, full, or not a folder): shown
//     once per run, when a save of any kept file first fails;
//   - "a saved file cannot be read" (permissions, a special file where it should be), naming
//     the files: shown whenever a new one is found; such a file is kept as it is, and nothing
//     is saved over it this run.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {
class World;
class GameObject;

class SaveFailedNotice : public Component {
public:
    static inline Ref<SaveFailedNotice> instance;
    static constexpr const char* kTerm = "UI_SaveFailed";
    static constexpr const char* kUnreadableTerm = "UI_FileUnreadable";  // "{file}": the names
    static constexpr float kShowSeconds = 6.0f;

    void Awake() override;
    void Update() override;
    bool shown() const { return shown_; }

private:
    struct Shown {
        GameObject* panel = nullptr;
        double hideAt = 0;
    };
    void Show(Shown& slot, const char* canvasName, const std::string& text, float y);
    static void Hide(Shown& slot);

    bool shown_ = false;
    int unreadableSeen_ = 0;  // KeptFiles::generation() last told
    Shown saveFailed_;
    Shown unreadable_;
};

// Creates the notice's object once per run (it outlives scene loads); later calls do nothing.
void AddSaveFailedNotice(World& world);

}  // namespace kemora
