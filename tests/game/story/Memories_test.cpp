// The memories record and the memory run: the record survives a saver killed at any moment,
// a damaged file starts it empty, the closing panel and a judged best answer add to it, and a
// memory run started from the menu's memories shows the chosen ending and leaves the
// preference store on disk byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/personal/Setting.h"
#include "game/progress/KemoraData.h"
#include "game/story/AnswerLevel.h"
#include "game/story/EndGame.h"
#include "game/story/Ending.h"
#include "game/story/GameManager.h"
#include "game/story/Memories.h"
#include "game/story/MemoryRun.h"
#include "game/story/ShowEnding.h"
#include "game/story/StoryConstants.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "tests/support/KemoraProcess.h"
#include "tests/support/KillTest.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// The memories are tested at three depths: as a file, with savers killed midway and damaged texts;
// as a record filled by real play; and through replays started from the menu. Rig registers the
// scenes and steps the world until a condition holds, and the replay tests take copies of the
// store and memories files before a run and compare them afterwards. Replays go through MemoryRun,
// which has to be inactive again once the menu is back. Girls count from 1 in the store and from 0
// in Memories and MemoryRun, so girl 1 has index 0.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixed order a saver fills the record in: girl by girl, endings then best answers.
struct Item {
    int girl;
    int ending;  // -1: a best answer at `level`
    int level;
};
// The running number splits into a girl and a place within her block, whose first four places are
// endings. With i = per + 5, g is 1 and k is 5, which is the best answer at level 1 of the second
// girl.
Item ItemAt(int i) {
    const int per = 4 + story::kLevelCount;
    const int g = i / per, k = i % per;
    return k < 4 ? Item{g, k, -1} : Item{g, -1, k - 4};
}
constexpr int kItems = Memories::kGirls * (4 + story::kLevelCount);
bool Has(const Item& it) {
    return it.ending >= 0 ? Memories::Reached(it.girl, static_cast<EndingKind>(it.ending))
                          : Memories::BestAnswerFound(it.girl, it.level);
}

TEST(Memories, KillingASaverAtAnyMomentLeavesAWholeRecord) {
    TestWorld tw;
    const std::string path = DataDir::File(Memories::kFileName);
    ExpectSavesSurviveKills(
        25,
        [&] {
            // Loading first and skipping what is held lets a saver that starts on a partly filled
            // file go on from there, so the fixed order stays unbroken from one saver to the next.
            Memories::Load(path);
            for (int i = 0; i < kItems; ++i) {
                if (Has(ItemAt(i))) continue;
                Item it = ItemAt(i);
                if (it.ending >= 0)
                    Memories::MarkEnding(it.girl, static_cast<EndingKind>(it.ending));
                else
                    Memories::MarkBestAnswer(it.girl, it.level);
            }
            // With everything stored the saver waits here to be killed; returning would end it by
            // itself.
            for (;;) pause();
        },
        [&]() -> int {
            // A saver killed before its first save leaves no file. The -1 keeps that apart from 0,
            // a readable record with nothing in it.
            if (!std::filesystem::exists(path)) return -1;
            // The log is emptied so that the search for a damage message sees this load alone.
            tw.ClearLog();
            EXPECT_TRUE(Memories::Load(path));
            EXPECT_FALSE(tw.LoggedContaining("is damaged"));
            // Whole: the items held are exactly a first stretch of the saver's order.
            int n = 0;
            while (n < kItems && Has(ItemAt(n))) ++n;
            // Items are marked strictly in order, so one held beyond the first missing one would
            // mean that an earlier save had been lost.
            for (int i = n; i < kItems; ++i) EXPECT_FALSE(Has(ItemAt(i))) << "item " << i << " past a gap at " << n;
            return n;
        });
}

// A damaged file keeps every entry that can be read; the file as it was is kept aside and the
// record is written back clean; a text with nothing readable in it starts the record empty.
TEST(Memories, ADamagedFileKeepsEveryReadableEntryAndIsKeptAside) {
    const std::string none = "{\"endings\":[],\"best\":[]}";
    struct Row {
        const char* name;
        std::string text;
        bool keepsGood3;  // girl 1's good ending and best answer 3 survive
    } rows[] = {
        {"not json", "not json", false},
        {"no girls", "{\"girls\":[]}", false},
        {"best answer past the last level",
         "{\"girls\":[{\"endings\":[\"good\"],\"best\":[3,34]}," + none + "," + none + "]}", true},
        {"negative best answer", "{\"girls\":[{\"endings\":[\"good\"],\"best\":[-1,3]}," + none + "," + none + "]}", true},
        {"an ending that is not a name", "{\"girls\":[{\"endings\":[7,\"good\"],\"best\":[3]}," + none + "," + none + "]}", true},
        {"trailing garbage", "{\"girls\":[{\"endings\":[\"good\"],\"best\":[3]}," + none + "," + none + "]}}garbage", true},
        {"two girls only", "{\"girls\":[{\"endings\":[\"good\"],\"best\":[3]}," + none + "]}", true},
        {"cut short", "{\"girls\":[{\"endings\":[\"good\"],\"best\":[3]}," + none + "," + none, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestWorld tw;
        const std::string path = DataDir::File(Memories::kFileName);
        std::ofstream(path, std::ios::binary) << row.text;
        EXPECT_FALSE(Memories::Load(path));
        EXPECT_TRUE(tw.LoggedContaining("is damaged"));
        EXPECT_EQ(Memories::Reached(0, EndingKind::good), row.keepsGood3);
        EXPECT_EQ(Memories::BestAnswerFound(0, 3), row.keepsGood3);
        EXPECT_EQ(Memories::BestAnswers(0), row.keepsGood3 ? 1 : 0);
        int aside = 0;
        for (auto& e : std::filesystem::directory_iterator(tw.dataDir()))
            if (e.path().filename().string().rfind("memories.json.corrupt-", 0) == 0) {
                ++aside;
                EXPECT_EQ(Read(e.path().string()), row.text) << "the file as it was is kept aside";
            }
        EXPECT_EQ(aside, 1);
        // What was kept is on disk, clean: the next start reads it without a word.
        Memories::MarkEnding(1, EndingKind::good);
        tw.ClearLog();
        EXPECT_TRUE(Memories::Load(path));
        EXPECT_FALSE(tw.LoggedContaining("is damaged"));
        EXPECT_TRUE(Memories::Reached(1, EndingKind::good));
        EXPECT_EQ(Memories::Reached(0, EndingKind::good), row.keepsGood3);
    }
}

// Ending names this build does not know (a newer build may write them) are kept and written back.
TEST(Memories, UnknownEndingNamesAreKeptAndWrittenBack) {
    TestWorld tw;
    const std::string path = DataDir::File(Memories::kFileName);
    std::ofstream(path) << "{\"girls\":[{\"endings\":[\"great\",\"good\"],\"best\":[2]},{\"endings\":[],\"best\":[]},"
                           "{\"endings\":[\"secret\"],\"best\":[]}]}";
    EXPECT_TRUE(Memories::Load(path));
    EXPECT_FALSE(tw.LoggedContaining("is damaged"));
    EXPECT_TRUE(Memories::Reached(0, EndingKind::good));
    Memories::MarkEnding(1, EndingKind::best);
    const std::string saved = Read(path);
    EXPECT_NE(saved.find("\"great\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"secret\""), std::string::npos) << saved;
    EXPECT_TRUE(Memories::Load(path));
    EXPECT_TRUE(Memories::Reached(1, EndingKind::best));
    EXPECT_TRUE(Memories::BestAnswerFound(0, 2));
}

constexpr double k50fps = 0.02;

struct Rig {
    TestWorld tw;
    Options options;
    Rig() {
        RegisterScenes(tw.world(), options);
        Memories::Load();
    }
    ~Rig() { MemoryRun::End(); }  // a failed check mid-run leaves no run behind
    // Running into the limit is no failure here: the loop just ends and the time waited is
    // returned, so callers assert their condition afterwards. Both the limit and the result are in
    // world time, not real time.
    double StepUntil(const std::function<bool()>& pred, double limit = 200) {
        double start = tw.world().time().time;
        while (!pred() && tw.world().time().time - start < limit) tw.world().Step(1.0 / 60.0);
        return tw.world().time().time - start;
    }
    void StartLevel(int girl, int level, int hearts) {
        // The girl has to be chosen before the level and the hearts, because KemoraData keeps both
        // under the chosen girl's own keys, such as LEVEL_2 and HEAD_SUM_2 for girl 2.
        Prefs::SetInt("GIRL_TYPE", girl);
        KemoraData::SetLevel(level);
        KemoraData::SetHeadSum(hearts);
        tw.world().LoadSceneNow(kLevelScene);
        tw.Frames(1, k50fps);
    }
    // Inactive objects are searched too, so a widget that is found may still be hidden; tests that
    // care check activeInHierarchy. The first match wins, and null means there is none.
    template <class T>
    T* Named(const std::string& name) {
        for (T* c : tw.world().FindObjectsOfType<T>(true))
            if (c->gameObject().name == name) return c;
        return nullptr;
    }
    // The open question's first answer that is (or, with best false, is not) her best one; -1 if none.
    static int FirstAnswer(bool best) {
        UImanager& ui = *UImanager::instance;
        const GirlType g = GameManager::instance->girlType;
        for (int i = 0; i < static_cast<int>(ui.question.size()); ++i) {
            Text* t = ui.question[static_cast<size_t>(i)]->GetComponentInChildren<Text>(true);
            const bool right = t->gameObject().GetComponentInParent<AnswerLevel>()->IsRight(*t, g);
            // The ending is looked at only for a right answer. With best false, a wrong answer
            // matches as well as a right one that is not her best.
            if ((right && t->GetComponent<Ending>()->ForGirl(g)->isBestEnding) == best) return i;
        }
        return -1;
    }
};

TEST(Memories, TheClosingPanelAndABestAnswerAddToTheRecord) {
    struct Case {
        int girl, hearts;
        EndingKind ending;
    };
    for (Case c : {Case{1, 700, EndingKind::bad}, Case{3, 1300, EndingKind::best}}) {
        Rig r;
        r.StartLevel(c.girl, story::kFinishedLevel, c.hearts);
        r.StepUntil([] { return ShownEnding() != nullptr; });
        ASSERT_NE(ShownEnding(), nullptr);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Memories::Reached(c.girl - 1, static_cast<EndingKind>(k)), static_cast<EndingKind>(k) == c.ending)
                << "girl " << c.girl << " ending " << k;
        Memories::Load();  // what the file holds
        EXPECT_TRUE(Memories::Reached(c.girl - 1, c.ending));
    }
    // Level 1: a best answer is recorded, any other right or wrong answer is not.
    for (bool pickBest : {true, false}) {
        Rig r;
        r.StartLevel(2, 1, 0);
        UImanager& ui = *UImanager::instance;
        r.StepUntil([&] { return ui.questionUp() && GameManager::instance->canClick(); });
        ASSERT_TRUE(GameManager::instance->canClick());
        const int pick = Rig::FirstAnswer(pickBest);
        ASSERT_GE(pick, 0);
        r.tw.Click(*ui.question[static_cast<size_t>(pick)]->GetComponent<Button>()->targetGraphic);
        r.tw.Step(1.0);
        EXPECT_EQ(Memories::BestAnswerFound(1, 1), pickBest);
        EXPECT_EQ(Memories::BestAnswers(1), pickBest ? 1 : 0);
    }
}

TEST(Memories, AMemoryRunShowsItsEndingAndLeavesTheStoreAsItWas) {
    // Girl 1 finished her story at the best ending and once reached the bad one; the store
    // also holds the other girls' progress. Both replays show their own ending.
    for (EndingKind replay : {EndingKind::bad, EndingKind::best}) {
        Rig r;
        const std::string prefsPath = DataDir::File("prefs.json");
        // Girl 2 is the chosen one while girl 1's ending is replayed, so a run that left its own
        // girl behind would show up in the GIRL_TYPE check at the end.
        std::ofstream(prefsPath) << "{\"GIRL_TYPE\":2,\"LEVEL_1\":34,\"HEAD_SUM_1\":1400,\"LEVEL_2\":7,"
                                    "\"HEAD_SUM_2\":210,\"GAME_PLAY_2\":1,\"G1_NAME\":\"Nhiên\"}";
        ASSERT_TRUE(Prefs::Open(prefsPath));
        Prefs::Save();  // the file as the game writes it
        std::ofstream(DataDir::File(Memories::kFileName))
            << "{\"girls\":[{\"endings\":[\"bad\",\"best\"],\"best\":[1,4]},{\"endings\":[],\"best\":[]},"
               "{\"endings\":[],\"best\":[]}]}";
        Memories::Load();
        r.tw.world().LoadSceneNow(kMenuScene);
        r.tw.Step(2.0);  // the menu has started (and written what its start writes)
        const std::string storeBefore = Read(prefsPath);
        // A separate process prints the store as well, so the comparison covers what a fresh start
        // of the game reads from disk and not only this process's view.
        const std::string printedBefore = RunKemora("--data-dir " + r.tw.dataDir() + " --prefs", Stderr::Discard).out;
        const std::string memoriesBefore = Read(DataDir::File(Memories::kFileName));
        Button* open = r.Named<Button>("Memories");
        ASSERT_NE(open, nullptr);
        r.tw.Click(*open->targetGraphic);
        r.tw.Frames(2);
        // Unreached endings are silhouettes; reached ones are buttons.
        for (int k = 0; k < 4; ++k) {
            const std::string name = EndingName(static_cast<EndingKind>(k));
            // Places 1 and 3 in the order of EndingKind are bad and best, the two endings written
            // to the record above.
            const bool reached = k == 1 || k == 3;
            int shown = 0, locked = 0;
            for (Button* b : r.tw.world().FindObjectsOfType<Button>(false))
                if (b->gameObject().name == "Memory " + name && b->gameObject().activeInHierarchy()) ++shown;
            for (Image* i : r.tw.world().FindObjectsOfType<Image>(false))
                if (i->gameObject().name == "Locked " + name && i->gameObject().activeInHierarchy()) ++locked;
            EXPECT_EQ(shown, reached ? 1 : 0) << name;   // girl 1's column only
            EXPECT_EQ(locked, reached ? 2 : 3) << name;  // the other girls' too
        }
        Text* best = r.Named<Text>("BestAnswers");
        ASSERT_NE(best, nullptr);
        // The record lists levels 1 and 4 for girl 1, which makes 2 found out of 34.
        EXPECT_EQ(best->text, "2/34");
        Button* tile = r.Named<Button>(std::string("Memory ") + EndingName(replay));
        ASSERT_NE(tile, nullptr);
        r.tw.Click(*tile->targetGraphic);
        r.StepUntil([&] { return r.tw.world().activeSceneIndex() == kLevelScene; }, 20);
        ASSERT_EQ(r.tw.world().activeSceneIndex(), kLevelScene);
        EXPECT_TRUE(MemoryRun::active());
        Image* badge = r.Named<Image>("MemoryRunBadge");
        ASSERT_NE(badge, nullptr);
        EXPECT_TRUE(badge->gameObject().activeInHierarchy());
        r.StepUntil([] { return ShownEnding() != nullptr; });
        // When no ending appears, the failure message carries the whole log, collected by a lambda
        // that runs only in that case.
        ASSERT_NE(ShownEnding(), nullptr) << [&] { std::string s; for (auto& l : r.tw.lines()) s += l + "\n"; return s; }();
        EXPECT_STREQ(ShownEnding(), EndingName(replay));
        EXPECT_EQ(Read(prefsPath), storeBefore) << "nothing is written to the store during the run";

        // The closing panel's first button is the one that leads home; the scene check below
        // depends on it.
        Button* home = EndGame::shown->gameObject().GetComponentInChildren<Button>();
        ASSERT_NE(home, nullptr);
        r.tw.Click(*home->targetGraphic);
        r.tw.Step(0.2);
        ASSERT_EQ(r.tw.world().activeSceneIndex(), kMenuScene);
        EXPECT_FALSE(MemoryRun::active());
        EXPECT_EQ(Read(prefsPath), storeBefore);
        EXPECT_EQ(RunKemora("--data-dir " + r.tw.dataDir() + " --prefs", Stderr::Discard).out, printedBefore);
        EXPECT_EQ(Prefs::GetInt("GIRL_TYPE"), 2);
        // The replayed ending was in the record already, and showing it again must not change the
        // file in any way.
        EXPECT_EQ(Read(DataDir::File(Memories::kFileName)), memoriesBefore);
        // The run's scratch file has to be gone as well, not just out of use.
        EXPECT_FALSE(std::filesystem::exists(DataDir::File(MemoryRun::kScratchName)));
        Image* memories = r.Named<Image>("PanelMemories");
        ASSERT_NE(memories, nullptr);
        EXPECT_TRUE(memories->gameObject().activeInHierarchy()) << "home to the memories, where the replay started";
    }
}

// Moves the focus ring with Tab until it sits on the named widget; false when it never does.
bool FocusOn(TestWorld& tw, const std::string& name, int tries = 80) {
    for (int i = 0; i < tries; ++i) {
        Selectable* f = tw.events().focused();
        // The widget must hold the focus and show the ring, so focus without a ring does not
        // count. Checking before pressing means that a widget already focused costs no Tab.
        if (f && f->focusRing() && f->gameObject().name == name) return true;
        tw.PressKey(Key::Tab);
    }
    return false;
}

// An empty result means the key was pressed. Otherwise the text gives the reason, and since
// callers compare it with "", the failed check prints that reason.
std::string Press(Rig& r, const std::string& name) {
    if (!FocusOn(r.tw, name)) return name + " is not reachable by keys";
    r.tw.PressKey(Key::Return);
    r.tw.Frames(2);
    return "";
}

// Her level list holds the levels she played through: not the one she is in now, every one
// once her story is finished.
TEST(Memories, TheLevelListShowsOnlyFinishedLevels) {
    for (int stored : {0, 1, 10, story::kLastLevel, story::kFinishedLevel}) {
        Rig r;
        Prefs::SetInt("LEVEL_1", stored);
        r.tw.world().LoadSceneNow(kMenuScene);
        r.tw.Step(1.0);
        ASSERT_EQ(Press(r, "Memories"), "") << stored;
        ASSERT_EQ(Press(r, "Levels 1"), "") << stored;
        int shown = 0, last = -1;
        for (int l = 0; l < story::kLevelCount; ++l) {
            Button* tile = r.Named<Button>("Memory level " + std::to_string(l));
            ASSERT_NE(tile, nullptr) << l;
            if (!tile->gameObject().activeInHierarchy()) continue;
            ++shown;
            last = l;
        }
        EXPECT_EQ(shown, stored) << "stored level " << stored;
        EXPECT_EQ(last, stored - 1) << "stored level " << stored;
        Setting::instance = nullptr;
    }
}

TEST(Memories, AReplayedLevelLeavesTheStoreAndTheMemoriesAsTheyWere) {
    // Girl 1 is at level 6 with 300 hearts; level 1 replays from her memories, by keys, and is
    // played to its end with its best answer (which would pay hearts and add a best answer), or
    // left through the pause panel's Home.
    for (bool toTheEnd : {true, false}) {
        SCOPED_TRACE(toTheEnd ? "played to its end" : "home from the pause panel");
        Rig r;
        const std::string prefsPath = DataDir::File("prefs.json");
        std::ofstream(prefsPath) << "{\"GIRL_TYPE\":2,\"LEVEL_1\":6,\"HEAD_SUM_1\":300,\"LEVEL_2\":7,"
                                    "\"HEAD_SUM_2\":210,\"GAME_PLAY_2\":1}";
        ASSERT_TRUE(Prefs::Open(prefsPath));
        Prefs::Save();
        std::ofstream(DataDir::File(Memories::kFileName))
            << "{\"girls\":[{\"endings\":[],\"best\":[4]},{\"endings\":[],\"best\":[]},{\"endings\":[],\"best\":[]}]}";
        Memories::Load();
        r.tw.world().LoadSceneNow(kMenuScene);
        r.tw.Step(2.0);
        const std::string storeBefore = Read(prefsPath);
        const auto writtenAt = std::filesystem::last_write_time(prefsPath);
        const std::string printedBefore = RunKemora("--data-dir " + r.tw.dataDir() + " --prefs", Stderr::Discard).out;
        const std::string memoriesPath = DataDir::File(Memories::kFileName);
        const std::string memoriesBefore = Read(memoriesPath);
        const auto untouched = [&](const char* when) {
            EXPECT_EQ(Read(prefsPath), storeBefore) << when;
            EXPECT_EQ(std::filesystem::last_write_time(prefsPath), writtenAt) << when << ": the store was written";
            EXPECT_EQ(Read(memoriesPath), memoriesBefore) << when;
        };

        ASSERT_EQ(Press(r, "Memories"), "");
        ASSERT_EQ(Press(r, "Levels 1"), "");
        // Her finished levels 0..5 have tiles; level 6, where she is now, and the later ones
        // none; the menu behind takes no keys.
        for (int l = 0; l < story::kLevelCount; ++l) {
            Button* tile = r.Named<Button>("Memory level " + std::to_string(l));
            ASSERT_NE(tile, nullptr) << l;
            EXPECT_EQ(tile->gameObject().activeInHierarchy(), l < 6) << l;
        }
        EXPECT_EQ(r.Named<Button>("Memory level 0")->gameObject().GetComponentInChildren<Text>()->text, "Màn 1");
        for (Selectable* s : r.tw.events().Reachable()) EXPECT_NE(s->gameObject().name, "Play");
        ASSERT_EQ(Press(r, "Memory level 1"), "");
        r.StepUntil([&] { return r.tw.world().activeSceneIndex() == kLevelScene; }, 20);
        ASSERT_EQ(r.tw.world().activeSceneIndex(), kLevelScene);
        ASSERT_TRUE(MemoryRun::active());
        EXPECT_EQ(MemoryRun::level(), 1);
        r.tw.Frames(2);  // the level has started
        ASSERT_NE(GameManager::instance.get(), nullptr);
        EXPECT_EQ(GameManager::instance->indexTimeLinelevel, 1);
        EXPECT_EQ(GameManager::instance->girlType, GirlType::dreamy);
        Image* badge = r.Named<Image>("MemoryRunBadge");
        ASSERT_NE(badge, nullptr);
        EXPECT_TRUE(badge->gameObject().activeInHierarchy());
        untouched("the level loaded");

        if (toTheEnd) {
            UImanager& ui = *UImanager::instance;
            r.StepUntil([&] { return ui.questionUp() && GameManager::instance->canClick(); });
            ASSERT_TRUE(GameManager::instance->canClick());
            const int pick = Rig::FirstAnswer(true);
            ASSERT_GE(pick, 0);
            r.tw.Click(*ui.question[static_cast<size_t>(pick)]->GetComponent<Button>()->targetGraphic);
            r.tw.Step(1.0);
            untouched("the best answer was judged");
            r.StepUntil([&] { return r.tw.world().activeSceneIndex() == kMenuScene; });
            EXPECT_TRUE(r.tw.Logged("MEMORY RUN: level 1 is over; back to the memories"));
        } else {
            r.tw.Step(3.0);
            r.tw.PressKey(Key::Escape);  // pause
            r.tw.Frames(2);
            ASSERT_EQ(Press(r, "BackHomeButton"), "");
            r.tw.Step(0.5);
        }
        ASSERT_EQ(r.tw.world().activeSceneIndex(), kMenuScene);
        EXPECT_FALSE(MemoryRun::active());
        untouched("home again");
        EXPECT_EQ(RunKemora("--data-dir " + r.tw.dataDir() + " --prefs", Stderr::Discard).out, printedBefore);
        EXPECT_FALSE(std::filesystem::exists(DataDir::File(MemoryRun::kScratchName)));
        EXPECT_EQ(KemoraData::GetHeadSum(), 210) << "the chosen girl's hearts, as stored";
        EXPECT_FALSE(Memories::BestAnswerFound(0, 1));
        // Back where the run started: her level list over the memories; Escape closes one at a time.
        Image* listScrim = r.Named<Image>("PanelMemoryLevels");
        ASSERT_NE(listScrim, nullptr);
        GameObject* list = &listScrim->gameObject();
        ASSERT_TRUE(list->activeInHierarchy()) << "the level list is open again";
        EXPECT_TRUE(r.Named<Button>("Memory level 5")->gameObject().activeInHierarchy());
        r.tw.PressKey(Key::Escape);
        r.tw.Frames(2);
        EXPECT_FALSE(list->activeInHierarchy());
        EXPECT_TRUE(r.Named<Button>("Levels 1")->gameObject().activeInHierarchy()) << "the memories stay";
        r.tw.PressKey(Key::Escape);
        r.tw.Frames(2);
        EXPECT_FALSE(r.Named<Button>("Levels 1")->gameObject().activeInHierarchy());
        ASSERT_NE(Setting::instance.get(), nullptr);
        EXPECT_FALSE(Setting::instance->exitPanel->activeSelf()) << "no quit dialog on the way";
        r.tw.PressKey(Key::Escape);
        r.tw.Frames(2);
        EXPECT_TRUE(Setting::instance->exitPanel->activeSelf()) << "then Escape asks to quit, as before";
    }
}

TEST(Memories, ALevelNeverReachedCannotBeReplayed) {
    Rig r;
    // Girl 2 stands at level 12, so with index 1 level 13 is refused and level 12, the one she has
    // reached, is still allowed.
    Prefs::SetInt("LEVEL_2", 12);
    Prefs::Save();
    // This is the store as held in memory, so a refused run that altered a value without saving it
    // would be noticed too.
    const std::string before = Prefs::ToJson();
    EXPECT_FALSE(MemoryRun::BeginLevel(1, 13));
    EXPECT_FALSE(MemoryRun::BeginLevel(0, 1));  // her story has not begun past level 0
    // The indexes run from 0 to 2, so 3 names no girl and is refused even at level 0.
    EXPECT_FALSE(MemoryRun::BeginLevel(3, 0));
    EXPECT_FALSE(MemoryRun::active());
    EXPECT_EQ(Prefs::ToJson(), before);
    EXPECT_TRUE(MemoryRun::BeginLevel(1, 12));
    MemoryRun::End();
    // Begun and ended at once, a permitted run has to give back exactly the store it found.
    EXPECT_EQ(Prefs::ToJson(), before);
}

TEST(Memories, AnEndingNeverReachedCannotBeReplayed) {
    Rig r;
    // A high level alone is not enough: the good ending is not in her record, and the run is
    // refused because of that.
    Prefs::SetInt("LEVEL_1", 12);
    Prefs::Save();
    const std::string before = Prefs::ToJson();
    EXPECT_FALSE(MemoryRun::Begin(0, EndingKind::good));
    EXPECT_FALSE(MemoryRun::active());
    EXPECT_EQ(Prefs::ToJson(), before);
    // The open store must still be the real file, not the one a run works on.
    EXPECT_EQ(Prefs::path(), DataDir::File("prefs.json"));
}

}  // namespace
}  // namespace kemora
