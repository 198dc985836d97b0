// The kept-file notices: small top-of-screen panels over every scene.
#include "scenes/ui/SaveFailedNotice.h"

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/KeptFile.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/SaveWriter.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

// Polls the kept-file state on every update and puts up two independent timed panels, one for
// failed saves and one for unreadable files. Update first expires old panels, then compares the
// generation and failure counters with what was already told, and Show builds a fresh canvas for
// each message. The object and its canvases are kept across scene loads, so the panel pointers
// held in the slots outlast a scene change.
void SaveFailedNotice::Awake() {
    if (!instance) instance = Ref<SaveFailedNotice>(this);
}

void SaveFailedNotice::Hide(Shown& slot) {
    if (slot.panel && Time::realtimeSinceStartup() >= slot.hideAt) {
        slot.panel->SetActive(false);
        slot.panel = nullptr;
    }
}

void SaveFailedNotice::Show(Shown& slot, const char* canvasName, const std::string& text, float y) {
    if (slot.panel) {
        // A newer word replaces the one showing; the panel stays its full time from now.
        slot.panel->SetActive(false);
        slot.panel = nullptr;
    }
    Canvas* canvas = ui::MakeCanvas(world(), canvasName, 900);
    world().DontDestroyOnLoad(&canvas->gameObject());
    ui::Reflow(canvas);
    Image* box = ui::MakePanel(canvas->transform(), {.anchor = {0.5f, 1.0f}, .position = {0, y}, .size = {980, 100}},
                               theme::kPanel);
    // Scales the offset for the taller upright panel: -70 becomes -90 and -180 about -231. Two
    // panels 140 high then still sit one below the other without overlapping.
    ui::Portrait(box, {.anchor = {0.5f, 1.0f}, .position = {0, y * 90.0f / 70.0f}, .size = {680, 140}});
    Text* line = ui::MakeLabel(box->transform(), text, {.size = {940, 90}}, theme::kBodySize, theme::kText);
    ui::Portrait(line, {.size = {650, 130}});
    slot.panel = &canvas->gameObject();
    slot.hideAt = Time::realtimeSinceStartup() + kShowSeconds;
}

void SaveFailedNotice::Update() {
    // Expiry runs first, so a place freed in this update is available to a notice shown below.
    Hide(saveFailed_);
    Hide(unreadable_);
    if (int gen = KeptFiles::generation(); gen != unreadableSeen_) {
        unreadableSeen_ = gen;
        std::string names;
        for (const KeptFiles::Blocked& b : KeptFiles::blocked()) {
            if (!names.empty()) names += ", ";
            names += std::filesystem::path(b.path).filename().string();
        }
        if (!names.empty()) {
            Log::Warning("FILES: the player is told that " + Log::Escaped(names) + " cannot be read and is kept as it is");
            std::string text = Localization::Get(kUnreadableTerm);
            // The 6 is the length of the placeholder. A translation without it is shown unchanged,
            // without the names.
            if (auto at = text.find("{file}"); at != std::string::npos) text.replace(at, 6, names);
            // Takes the lower place while the other notice is up.
            Show(unreadable_, "FileUnreadableCanvas", text, saveFailed_.panel ? -180.0f : -70.0f);
        }
    }
    // This return ends the update, so the unreadable-file check has to stay above it.
    if (shown_ || SaveWriter::failures() == 0) return;
    shown_ = true;
    const std::string why = Prefs::saveProblem();
    Log::Warning("FILES: the player is told that progress is not being saved" + (why.empty() ? std::string() : " (" + why + ")"));
    Show(saveFailed_, "SaveFailedCanvas", Localization::Get(kTerm), unreadable_.panel ? -180.0f : -70.0f);
}

void AddSaveFailedNotice(World& world) {
    if (SaveFailedNotice::instance) return;
    GameObject* go = world.CreateObject("SaveFailedNotice");
    world.DontDestroyOnLoad(go);
    go->AddComponent<SaveFailedNotice>();
}

}  // namespace kemora
