// Screenshots of the game's screens for looking at layouts: the menu, the settings pages and
// dialogs, the memories, a level with its question open, pause, the backlog and the runner. The
// game runs in a real window from a data folder (put the language and the text size in its
// prefs.json), is driven to the screen and saves one PNG.
//
//   ui_shots DATA_DIR SCREEN OUT.png [--window WxH]
//   SCREEN: menu, settings, photos, adjust (the photo editor on the girl), adjust-man, sound, confirm, quit, memories, question, pause, backlog,
//           chapter (store a level with a chapter card, or one a player resumes at), runner, gameover
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/Selectable.h"
#include "game/minigame/MiniGameManager.h"
#include "game/personal/GetName.h"
#include "game/personal/Setting.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"

using namespace kemora;

namespace {

bool Press(World& w, const std::string& name) {
    for (Button* b : w.FindObjectsOfType<Button>(false))
        if (b->gameObject().name == name && b->gameObject().activeInHierarchy()) {
            b->onClick.Invoke();
            return true;
        }
    return false;
}

GameObject* FindAny(World& w, const std::string& name) {
    for (auto& o : w.objects())
        if (o && !o->destroyed() && o->name == name) return o.get();
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ui_shots DATA_DIR SCREEN OUT.png [--window WxH]\n");
        return 2;
    }
    const std::string dir = argv[1], screen = argv[2], out = argv[3];
    const bool level = screen == "question" || screen == "pause" || screen == "backlog" || screen == "chapter" ||
                       screen == "keys" || screen == "hidden" || screen == "resumed";
    const bool runner = screen == "runner" || screen == "gameover";
    std::vector<std::string> args = {"--data-dir", dir, "--seed", "3"};
    if (screen == "question") args.insert(args.end(), {"--reading", "fast"});  // straight to the question
    for (int i = 4; i < argc; ++i) args.emplace_back(argv[i]);
    if (runner) args.insert(args.end(), {"--girl", "1", "--autoplay", "best"});
    ParseResult parsed = ParseOptions(args);
    if (!parsed.ok) return 2;
    App app(parsed.options);
    app.Boot();
    if (StartStoryRunModes(app) >= 0) return 3;
    app.UseFixedStep(runner ? 1.0 / 20.0 : 1.0 / 60.0);
    int frame = 0, shotAt = -1;
    bool opened = false;
    app.AddFrameWatcher([&]() -> int {
        World& w = app.world();
        ++frame;
        if (shotAt >= 0) return frame > shotAt + 2 ? 0 : -1;
        const double t = w.time().realtime;
        auto shoot = [&](int delay) {
            shotAt = frame + delay;
            ScreenCapture::Request(out);
        };
        if (runner) {
            // Coarse steps through the story to the runner, then 3 s of running in fine ones.
            static double runningSince = -1;
            GameObject* hud = FindAny(w, "GameOPanel");
            if (runningSince < 0) {
                if (hud && hud->activeInHierarchy()) {
                    runningSince = t;
                    app.UseFixedStep(1.0 / 60.0);
                }
                return t > 600 ? 1 : -1;
            }
            if (t < runningSince + 3.0) return -1;
            if (screen == "gameover" && !opened) {
                opened = true;
                if (MiniGameManager::instance) MiniGameManager::instance->OnGameOver();
                return -1;
            }
            shoot(0);
            return -1;
        }
        if (!level) {
            if (t < 2.0) return -1;
            Setting* s = Setting::instance.get();
            if (!opened && s) {
                opened = true;
                if (screen == "settings") s->LoadSetup(false);
                if (screen == "photos") s->LoadSetup(true);
                if (screen == "adjust" || screen == "adjust-man") {
                    // The photo layout editor on the girl (or the man), as its buttons open it.
                    s->LoadSetup(true);
                    for (const Ref<GameObject>& o : s->editAVT)
                        if (auto* b = o ? o->GetComponent<Button>() : nullptr) b->onClick.Invoke();
                    const Avatar who = screen == "adjust" ? Avatar::G1Avatar : Avatar::myAvatar;
                    for (GetName* g : w.FindObjectsOfType<GetName>(false))
                        if (g->avatars == who && g->GetComponent<Button>()) {
                            s->OnLoadAvatarSetup(g);
                            break;
                        }
                }
                if (screen == "sound") s->OpenSoundPage();
                if (screen == "confirm") s->AskReSettingAll();
                if (screen == "quit") s->exitPanel->SetActive(true);
                if (screen == "memories") Press(w, "Memories");
                return -1;
            }
            if (t > 2.5) shoot(0);
            return -1;
        }
        if (!opened) {
            opened = true;
            w.LoadScene(kLevelScene);
            return -1;
        }
        UImanager* ui = UImanager::instance.get();
        if (screen == "question") {
            if (ui && ui->questionUp() && GameManager::instance && GameManager::instance->canClick()) shoot(0);
            return t > 200 ? 1 : -1;
        }
        if (screen == "chapter") {  // a level with a chapter card (the stored level has one)
            static double seenAt = -1;
            if (seenAt < 0 && (FindAny(w, "ChapterCard") || FindAny(w, "PreviouslyCard"))) seenAt = t;
            if (seenAt >= 0 && t > seenAt + 1.5) shoot(0);
            return t > 60 ? 1 : -1;
        }
        if (screen == "resumed") {  // a level taken up at the stored resume point, its recap over it
            if (t < 3.0) return -1;
            shoot(0);
            return -1;
        }
        if (t < 5.0) return -1;
        if (screen == "keys") w.input().PressKey(Key::F1);
        if (screen == "hidden") w.input().PressKey(Key::H);
        if (screen == "pause" && ui) ui->OnExit();
        if (screen == "backlog") Press(w, "BacklogButton");
        shoot(30);
        return -1;
    });
    return app.Run();
}
