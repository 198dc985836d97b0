// The on-screen notice that progress is not being saved (the data folder is read-only, full, or
// not a folder): shown once per run, in the player's language, when a save first fails; the
// game keeps playing underneath.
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
    static constexpr float kShowSeconds = 6.0f;

    void Awake() override;
    void Update() override;
    bool shown() const { return shown_; }

private:
    bool shown_ = false;
    double hideAt_ = 0;
    GameObject* panel_ = nullptr;
};

// Creates the notice's object once per run (it outlives scene loads); later calls do nothing.
void AddSaveFailedNotice(World& world);

}  // namespace kemora
