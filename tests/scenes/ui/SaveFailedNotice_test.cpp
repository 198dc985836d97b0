// The player is told, once and in the game's language, when progress cannot be saved; the game
// keeps running. The folder is made unwritable the ways a phone or a desktop can: a file where
// the data folder should be, and (when not running as root, where permissions do not bind) a
// read-only folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "scenes/ui/SaveFailedNotice.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;

int NoticesShowing(World& w, const std::string& text) {
    int n = 0;
    for (GameObject* canvas = w.Find("SaveFailedCanvas"); canvas; canvas = nullptr)
        for (Text* t : canvas->GetComponentsInChildren<Text>())
            if (t->PlainText() == text) ++n;
    return n;
}

TEST(SaveFailedNotice, ShowsOnceInThePlayersLanguageWhenTheFolderCannotTakeTheFile) {
    struct Row {
        const char* name;
        std::function<std::string(const std::string& dataDir)> unwritable;  // gives the store path
    };
    const Row rows[] = {
        {"a file where the folder should be",
         [](const std::string& d) {
             std::ofstream(d + "/blocked") << "x";
             return d + "/blocked/prefs.json";
         }},
        {"a read-only folder",
         [](const std::string& d) {
             fs::create_directory(d + "/ro");
             ::chmod((d + "/ro").c_str(), 0500);
             return d + "/ro/prefs.json";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string(row.name) == "a read-only folder" && ::geteuid() == 0) {
            std::cout << "skipped as root (permissions do not stop root): " << row.name << "\n";
            continue;
        }
        TestWorld tw;
        SaveFailedNotice::instance = nullptr;
        Prefs::Open(row.unwritable(tw.dataDir()));
        AddSaveFailedNotice(tw.world());
        tw.Frames(2);
        const std::string text = Localization::Get(SaveFailedNotice::kTerm);
        ASSERT_NE(text, SaveFailedNotice::kTerm) << "the term must be in the text table";
        EXPECT_EQ(NoticesShowing(tw.world(), text), 0) << "nothing to tell before a save fails";
        Prefs::SetInt("LEVEL_1", 4);
        EXPECT_FALSE(Prefs::Save());
        tw.Frames(2);
        EXPECT_EQ(NoticesShowing(tw.world(), text), 1);
        EXPECT_TRUE(tw.LoggedContaining("the player is told that progress is not being saved"));
        // Later failures do not stack notices; the notice goes after a while and the game goes on.
        EXPECT_FALSE(Prefs::Save());
        tw.Frames(2);
        EXPECT_EQ(NoticesShowing(tw.world(), text), 1);
        tw.Step(SaveFailedNotice::kShowSeconds + 1);
        EXPECT_EQ(NoticesShowing(tw.world(), text), 0);
        EXPECT_EQ(Prefs::GetInt("LEVEL_1"), 4) << "the value stays in memory for the rest of the run";
        ::chmod((tw.dataDir() + "/ro").c_str(), 0700);
        Prefs::Close();
    }
}

}  // namespace
}  // namespace kemora
