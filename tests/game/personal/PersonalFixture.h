// Shared set-up for the personalisation tests: a test world, an empty photo cache, the platform
// flag holder for the build under test, and builders for pickers and labels.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/DataDir.h"
#include "engine/core/World.h"
#include "engine/services/FileDialog.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AdmobManager.h"
#include "game/personal/AvatarPicker.h"
#include "game/personal/GetName.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestWorld.h"

namespace kemora {

struct PersonalTest : ::testing::Test {
    TestWorld tw;
    Canvas* canvas = nullptr;

    void SetUp() override {
        // The cache is static and outlives the test world, so it is emptied on both sides of a
        // test. Otherwise a photo cached by one test could show up in the next.
        AvatarCache::ClearAll();
        unsetenv("KEMORA_PICK_FILE");
        auto* ads = tw.world().CreateObject("ads")->AddComponent<AdmobManager>();
        AdmobManager::instance = ads;
        canvas = tw.world().CreateObject("Canvas")->AddComponent<Canvas>();
        canvas->gameObject().AddComponent<RectTransform>();
    }
    void TearDown() override {
        unsetenv("KEMORA_PICK_FILE");
        AvatarCache::ClearAll();
        AdmobManager::instance = nullptr;
        MainSetup::instance = nullptr;
    }

    // Can be called repeatedly within a test to switch builds: the first call creates the holder,
    // later calls only flip its flag.
    void SetPhoneBuild(bool phone) {
        // Only the first MainSetup of a run stays (later ones destroy themselves on Awake).
        if (MainSetup* setup = MainSetup::instance.get()) {
            setup->isMobile = phone;
            return;
        }
        World& w = tw.world();
        // The fields are filled between BeginBuild and EndBuild, so the component is complete when
        // the build closes.
        w.BeginBuild();
        auto* setup = w.CreateObject("MainSetup")->AddComponent<MainSetup>();
        setup->isMobile = phone;
        w.EndBuild();
    }

    Image* MakeImage(const std::string& name) {
        GameObject* o = tw.world().CreateObject(name, &canvas->transform());
        o->AddComponent<RectTransform>();
        return o->AddComponent<Image>();
    }

    // The picker sits on the same object as the image it fills. MakeImage parents that object to
    // the canvas, so the canvas must be alive.
    AvatarPicker* MakePicker(Avatar slot) {
        World& w = tw.world();
        w.BeginBuild();
        Image* im = MakeImage("PickerImage");
        auto* p = im->gameObject().AddComponent<AvatarPicker>();
        p->avatarType = slot;
        p->avatarImage = im;
        w.EndBuild();
        return p;
    }

    GetName* MakeLabel(Avatar slot, bool girl, bool side) {
        World& w = tw.world();
        w.BeginBuild();
        Image* im = MakeImage("LabelImage");
        auto* g = im->gameObject().AddComponent<GetName>();
        g->avatars = slot;
        g->avatar = im;
        g->isgetGirls = girl;
        g->otherAVT = side;
        w.EndBuild();
        return g;
    }

    // Picks `file` through the dialog stand-in and lets the main loop deliver it: frames run
    // while the photo decodes on its worker, until the picker has taken the result.
    void Pick(AvatarPicker* picker, const std::string& file) {
        setenv("KEMORA_PICK_FILE", file.c_str(), 1);
        picker->ChangeAvatar();
        FileDialog::Shared().Poll();
        RunUntilImported(picker);
        tw.Frames(1);
    }

    // Frames until the picker's photo import is over; bounded (minutes, for a loaded machine) so a
    // decode that never ends fails the test instead of hanging it.
    void RunUntilImported(AvatarPicker* picker) {
        for (int i = 0; i < 300000 && picker->importing(); ++i) {
            tw.Frames(1);
            if (picker->importing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(picker->importing()) << "the photo import never finished";
    }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = tw.dataDir() + "/" + name;
        testimg::WriteFile(path, bytes);
        return path;
    }
};

// A missing image, sprite or texture gives 0 x 0, so a size comparison fails instead of crashing.
inline glm::ivec2 SizeOf(const Image* im) {
    if (!im || !im->sprite || !im->sprite->texture()) return {0, 0};
    return {im->sprite->texture()->width(), im->sprite->texture()->height()};
}

}  // namespace kemora
