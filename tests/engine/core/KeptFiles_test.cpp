// Every file the game keeps in its data folder, under the same rules: a special file or one that
// cannot be read never hangs the game and is never written over (the player is told on screen);
// one past the cap is kept aside and the game starts it afresh; a full disk keeps the last save
// whole, says so once and then counts; temporaries of killed saves go at start.
#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/AtomicFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/KeptFile.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/core/SaveWriter.h"
#include "engine/services/RemoteConfig.h"
#include "engine/services/ServicesConfig.h"
#include "engine/ui/Graphic.h"
#include "game/dialogue/SeenLines.h"
#include "game/story/Memories.h"
#include "scenes/ui/SaveFailedNotice.h"
#include "tests/support/KemoraProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One kept file: how the game reads it, and how a player's play saves to it. The remote
// configuration cache is saved as the game saves it: a fetch from a real server on 127.0.0.1,
// then an activation.
struct Kept {
    const char* name;
    std::size_t cap;
    std::string good;  // a whole file of this kind
    std::function<bool(const std::string&)> load;
    std::function<bool(TestWorld&)> save;  // makes a change and saves it; false: not saved
};

LoopbackServer& ConfigServer() {
    static LoopbackServer server;
    return server;
}

// services.json naming the server's configuration endpoint (kept when already there).
void WriteServices(const std::string& dir) {
    const std::string path = dir + "/services.json";
    if (!fs::exists(path))
        WriteFile(path, R"({"remoteConfig": {"url": ")" + ConfigServer().Url("/config") + R"("}})");
}

// Fetches and activates a new remote configuration; true when the cache on disk holds it.
// The tests that fork use it in the child, whose shared HTTP client must start there: ctest
// runs every test in a process of its own, so no parent has started it before the fork.
bool FetchAndActivate(TestWorld& tw) {
    static int generation = 0;
    const std::string value = "{\\\"timeShow\\\":" + std::to_string(++generation) + "}";
    ConfigServer().SetConfig("{\"admodData\":\"" + value + "\"}");
    WriteServices(DataDir::Path());
    const int hook = PollHttpEachFrame(tw.world());
    RemoteConfig rc;
    bool done = false, ok = false;
    rc.Fetch(0, [&](const FetchResult& r) {
        done = true;
        ok = r.ok;
    });
    StepUntil(tw, [&] { return done; }, 20);
    tw.world().RemoveHook(hook);
    if (!ok) return false;
    rc.Activate(nullptr);
    // Read through the checked reader: the test itself must not hang on a planted FIFO.
    return ReadKeptFile(DataDir::File("remote_config.json"), 1u << 20).bytes.find("timeShow\\\":" + std::to_string(generation) + "}") !=
           std::string::npos;
}

std::vector<Kept> KeptFilesOfTheGame() {
    return {
        {"prefs.json", Prefs::kMaxFileBytes, "{\"LEVEL_1\":6}", [](const std::string& p) { return Prefs::Open(p); },
         [](TestWorld&) {
             Prefs::SetInt("HEAD_SUM_1", 40);
             return Prefs::Save();
         }},
        {Memories::kFileName, 1u << 20,
         "{\"girls\":[{\"endings\":[\"good\"],\"best\":[]},{\"endings\":[],\"best\":[]},{\"endings\":[],\"best\":[]}]}\n",
         [](const std::string& p) { return Memories::Load(p); },
         [](TestWorld&) {
             Memories::MarkEnding(2, EndingKind::best);
             return Memories::Save();
         }},
        {SeenLines::kFileName, 8u << 20, "kemora-seen-lines 1\n0 L00_S01\nend 1\n",
         [](const std::string& p) { return SeenLines::Load(p); },
         [](TestWorld&) {
             SeenLines::Mark(1, "L02_S03");
             return SeenLines::Save();
         }},
        {"remote_config.json", RemoteConfig::kMaxAnswerBytes, "{\"admodData\":\"{}\"}",
         [](const std::string&) {
             RemoteConfig rc;
             return rc.HasActive("admodData");
         },
         FetchAndActivate},
    };
}

std::string NoticeText(World& w, const char* canvasName) {
    std::string all;
    if (GameObject* canvas = w.Find(canvasName))
        for (Text* t : canvas->GetComponentsInChildren<Text>()) all += t->PlainText();
    return all;
}

// A special file where a kept file should be: read at once (no hang, no gigabytes), kept as it
// is, every save refused, and the player told, naming the file.
TEST(KeptFiles, ASpecialFileNeverHangsAndIsNeverWrittenOver) {
    struct Special {
        const char* name;
        std::function<void(const std::string& path)> plant;
        std::function<bool(const std::string& path)> stillThere;
    };
    const Special specials[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const std::string& p) { return fs::is_fifo(fs::symlink_status(p)); }},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         [](const std::string& p) { return fs::is_symlink(fs::symlink_status(p)) && fs::read_symlink(p) == "/dev/zero"; }},
        {"a folder", [](const std::string& p) { fs::create_directories(p + "/inner"); },
         [](const std::string& p) { return fs::is_directory(p + "/inner"); }},
    };
    for (const Kept& kept : KeptFilesOfTheGame())
        for (const Special& special : specials) {
            SCOPED_TRACE(std::string(kept.name) + " is " + special.name);
            TestWorld tw;
            SaveFailedNotice::instance = nullptr;
            AddSaveFailedNotice(tw.world());
            const std::string path = DataDir::File(kept.name);
            special.plant(path);
            kept.load(path);
            EXPECT_TRUE(KeptFiles::IsBlocked(path));
            EXPECT_TRUE(tw.LoggedContaining("nothing is saved over it while it cannot be read"));
            if (kept.save) {
                EXPECT_FALSE(kept.save(tw));
            }
            EXPECT_TRUE(special.stillThere(path));
            tw.Frames(2);
            const std::string told = NoticeText(tw.world(), "FileUnreadableCanvas");
            EXPECT_NE(told.find(kept.name), std::string::npos) << told;
            KeptFiles::Unblock(path);
        }
}

// Once a kept side file can be read again (the pipe gone, the permissions mended), the next save
// reads it first: what it held and what this run added are both kept.
TEST(KeptFiles, ASideFileThatCanBeReadAgainKeepsBothItsEntriesAndTheRunsOnes) {
    struct Row {
        const char* name;
        std::function<bool(const std::string&)> load;
        std::function<bool()> markAndSave;
        std::string onDisk;  // what the file holds once it can be read
        std::function<bool()> holdsBoth;
    };
    const Row rows[] = {
        {Memories::kFileName, [](const std::string& p) { return Memories::Load(p); },
         [] {
             Memories::MarkEnding(2, EndingKind::best);
             return Memories::Save();
         },
         "{\"girls\":[{\"endings\":[\"good\",\"later\"],\"best\":[4]},{\"endings\":[],\"best\":[]},{\"endings\":[],\"best\":[]}]}",
         [] {
             return Memories::Reached(2, EndingKind::best) && Memories::Reached(0, EndingKind::good) &&
                    Memories::BestAnswerFound(0, 4);
         }},
        {SeenLines::kFileName, [](const std::string& p) { return SeenLines::Load(p); },
         [] {
             SeenLines::Mark(1, "L02_S03");
             return SeenLines::Save();
         },
         "kemora-seen-lines 1\n0 L00_S01\nend 1\n",
         [] { return SeenLines::Seen(1, "L02_S03") && SeenLines::Seen(0, "L00_S01") && SeenLines::Size() == 2; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestWorld tw;
        const std::string path = DataDir::File(row.name);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        EXPECT_FALSE(row.load(path));
        EXPECT_FALSE(row.markAndSave()) << "not saved while the file cannot be read";
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path)));
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << row.onDisk;
        EXPECT_TRUE(row.markAndSave());
        EXPECT_FALSE(KeptFiles::IsBlocked(path));
        EXPECT_TRUE(row.load(path));
        EXPECT_TRUE(row.holdsBoth());
        if (std::string(row.name) == Memories::kFileName) {
            EXPECT_NE(ReadAll(path).find("\"later\""), std::string::npos) << "an unknown ending name stays";
        }
    }
}

// services.json is only read: a special file or one past the cap leaves the services off with
// one warning saying why, at once.
TEST(KeptFiles, AServicesFileThatCannotBeReadLeavesTheServicesOff) {
    struct Row {
        const char* name;
        std::function<void(const std::string&)> plant;
        const char* says;
    };
    const Row rows[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a pipe"},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "is a device"},
        {"past the cap",
         [](const std::string& p) { std::ofstream(p) << "{}" << std::string(ServicesConfig::kMaxFileBytes, ' '); },
         "is larger than 1 MiB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestWorld tw;
        const std::string path = DataDir::File("services.json");
        row.plant(path);
        ServicesConfig c = ServicesConfig::LoadFile(path);
        EXPECT_EQ(c.state, ServicesConfig::State::Invalid);
        EXPECT_NE(c.problem.find(row.says), std::string::npos) << c.problem;
        EXPECT_TRUE(tw.LoggedContaining("platform services stay off"));
    }
}

// A file of another user that this one cannot read (the game run once as root, say): kept byte
// for byte although the folder would let a save replace it. Run as an unprivileged user.
TEST(KeptFiles, AFileThatCannotBeReadIsNeverWrittenOver) {
    for (const Kept& kept : KeptFilesOfTheGame()) {
        SCOPED_TRACE(kept.name);
        TestWorld tw;
        const std::string path = DataDir::File(kept.name);
        std::ofstream(path, std::ios::binary) << kept.good;
        ::chmod(path.c_str(), 0600);
        ::chmod(tw.dataDir().c_str(), 0777);  // the folder itself would let anyone replace the file
        const bool root = ::geteuid() == 0;
        if (!root) ::chmod(path.c_str(), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // As root the file belongs to root: the child becomes "nobody", as a second user would.
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(10);
            kept.load(path);
            if (!KeptFiles::IsBlocked(path)) _exit(11);
            if (kept.save && kept.save(tw)) _exit(12);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not become nobody, 11: not kept, 12: saved over it";
        ::chmod(path.c_str(), 0600);
        EXPECT_EQ(ReadAll(path), kept.good);
        for (auto& e : fs::directory_iterator(tw.dataDir()))
            EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
    }
}

// A file past its cap is not read into memory: it is kept aside whole and the game starts it
// afresh, and saves work again.
TEST(KeptFiles, AFilePastItsCapIsKeptAsideAndStartedAfresh) {
    for (const Kept& kept : KeptFilesOfTheGame()) {
        SCOPED_TRACE(kept.name);
        TestWorld tw;
        const std::string path = DataDir::File(kept.name);
        {
            std::ofstream out(path, std::ios::binary);
            out << kept.good;
            out << std::string(kept.cap + 1 - kept.good.size(), ' ');
        }
        EXPECT_FALSE(kept.load(path));
        EXPECT_FALSE(KeptFiles::IsBlocked(path));
        int aside = 0;
        for (auto& e : fs::directory_iterator(tw.dataDir()))
            if (e.path().filename().string().rfind(std::string(kept.name) + ".corrupt-", 0) == 0) {
                ++aside;
                EXPECT_EQ(fs::file_size(e.path()), kept.cap + 1);
            }
        EXPECT_EQ(aside, 1);
        if (kept.save) {
            EXPECT_TRUE(kept.save(tw));
            tw.ClearLog();
            EXPECT_TRUE(kept.load(path));
            EXPECT_LT(fs::file_size(path), 4096u);
        }
    }
}

// A full disk: every save fails, the last whole save stays, the log says it once and then counts,
// the player is told, and the game goes on; once the disk has room the next save lands.
TEST(KeptFiles, AFullDiskKeepsTheLastSaveAndSaysSoOnce) {
    for (const Kept& kept : KeptFilesOfTheGame()) {
        if (!kept.save) continue;
        SCOPED_TRACE(kept.name);
        TestWorld tw;
        SaveFailedNotice::instance = nullptr;
        AddSaveFailedNotice(tw.world());
        const std::string path = DataDir::File(kept.name);
        std::ofstream(path, std::ios::binary) << kept.good;
        ASSERT_TRUE(kept.load(path));
        int writes = 0;
        SetWriteHookForTests([&](const std::string& p) {
            if (p == path) ++writes;
            return ENOSPC;
        });
        for (int i = 0; i < 20; ++i) {
            EXPECT_FALSE(kept.save(tw));
            Prefs::SetInt("n", i);  // the store changes too, so each of its saves is a new one
        }
        EXPECT_GE(writes, 1);
        EXPECT_EQ(ReadAll(path), kept.good) << "the last whole save stays";
        int lines = 0;
        for (const std::string& l : tw.lines())
            if (l.find("saving " + path + " failed: ") != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1);
        tw.Frames(2);
        EXPECT_EQ(NoticeText(tw.world(), "SaveFailedCanvas"), Localization::Get(SaveFailedNotice::kTerm));
        SetWriteHookForTests(nullptr);
        EXPECT_TRUE(kept.save(tw));
        if (writes > 1) {
            EXPECT_TRUE(tw.LoggedContaining("failed " + std::to_string(writes - 1) + " more time")) << "counted";
        }
        EXPECT_TRUE(tw.LoggedContaining("works again"));
        EXPECT_NE(ReadAll(path), kept.good);
        EXPECT_TRUE(kept.load(path));
    }
}

// The same on a real full disk: a 64 KiB tmpfs, mounted in a mount namespace of a child process
// (root only; the table above injects the same failure everywhere).
TEST(KeptFiles, ARealFullDiskKeepsTheLastSave) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; the injected full disk above runs everywhere";
    TestWorld tw;
    const std::string disk = tw.dataDir() + "/disk";
    fs::create_directories(disk);
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFd[0]);
        std::string faults;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) faults += what + "\n";
        };
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
            faults = "skip: no mount namespace here\n";
        } else {
            DataDir::Override(disk);
            WriteServices(disk);
            for (const Kept& kept : KeptFilesOfTheGame()) {
                if (!kept.save) continue;
                const std::string path = disk + "/" + kept.name;
                std::ofstream(path, std::ios::binary) << kept.good;
                check(kept.load(path), std::string(kept.name) + ": the good file did not load");
            }
            {
                std::ofstream filler(disk + "/filler", std::ios::binary);
                const std::string block(4096, 'x');
                while (filler.write(block.data(), block.size())) filler.flush();
            }
            for (const Kept& kept : KeptFilesOfTheGame()) {
                if (!kept.save) continue;
                const std::string path = disk + "/" + kept.name;
                // Saves bigger than what is left: the store's grows past the free space.
                Prefs::SetString("blob", std::string(16384, 'b'));
                for (int i = 0; i < 5; ++i) check(!kept.save(tw), std::string(kept.name) + ": a save on a full disk said it worked");
                check(ReadAll(path) == kept.good, std::string(kept.name) + ": the last whole save was lost");
            }
            for (auto& e : fs::directory_iterator(disk))
                check(e.path().filename().string().find(".tmp") == std::string::npos,
                      "a temporary was left behind: " + e.path().filename().string());
            fs::remove(disk + "/filler");
            Prefs::DeleteKey("blob");
            for (const Kept& kept : KeptFilesOfTheGame()) {
                if (!kept.save) continue;
                const std::string path = disk + "/" + kept.name;
                check(kept.save(tw), std::string(kept.name) + ": a save failed with room on the disk");
                check(ReadAll(path) != kept.good && kept.load(path), std::string(kept.name) + ": the new save did not land");
            }
        }
        ssize_t n = ::write(pipeFd[1], faults.data(), faults.size());
        (void)n;
        _exit(0);
    }
    ::close(pipeFd[1]);
    std::string faults;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) faults.append(buf, static_cast<size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (faults.rfind("skip:", 0) == 0) GTEST_SKIP() << faults;
    EXPECT_EQ(faults, "");
}

// Temporaries that killed saves left behind are removed when the game starts; a folder in
// their place is left alone, and nothing else in the data folder is touched.
TEST(KeptFiles, TemporariesOfKilledSavesAreRemovedAtStart) {
    std::string dir = TempDir("stale");
    const std::vector<std::string> stale = {"memories.json.tmp.4242.1.0badf00d", "seen_lines.txt.tmp.XaZ09q",
                                            "prefs.json.tmp-12-3-deadbeef", "remote_config.json.tmp.1.2.3",
                                            "myAvatar.png.tmp"};
    for (const std::string& name : stale) std::ofstream(dir + "/" + name) << "half a save";
    fs::create_symlink("/etc/hostname", dir + "/G1Avatar.png.tmp.1.1.1");
    fs::create_directories(dir + "/memories.json.tmp.folder");
    std::ofstream(dir + "/memories.json") << "{\"girls\":[]}";
    std::ofstream(dir + "/notes.txt") << "mine";
    ProcessResult r = RunKemora("--headless --data-dir " + dir + " --prefs");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(dir + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/G1Avatar.png.tmp.1.1.1")));
    EXPECT_TRUE(fs::exists("/etc/hostname"));
    EXPECT_TRUE(fs::is_directory(dir + "/memories.json.tmp.folder"));
    EXPECT_EQ(ReadAll(dir + "/memories.json"), "{\"girls\":[]}");
    EXPECT_EQ(ReadAll(dir + "/notes.txt"), "mine");
    EXPECT_NE(r.out.find("removed 6 temporary files"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

// Outside text in a log line cannot start a line of its own or break the log's encoding.
TEST(KeptFiles, OutsideTextIsLoggedEscaped) {
    struct Row {
        std::string in, out;
    } rows[] = {
        {"plain/path.json", "plain/path.json"},
        {"a\n[error] forged", "a\\n[error] forged"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {"back\\slash", "back\\\\slash"},
        {"Tuyết Nhi", "Tuyết Nhi"},
        {std::string("bad\xff\xfe") + "byte", "bad\\xff\\xfebyte"},
        {std::string("cut \xe1\xba"), "cut \\xe1\\xba"},
        {std::string("overlong \xc0\xaf"), "overlong \\xc0\\xaf"},
        {std::string("surrogate \xed\xa0\x80"), "surrogate \\xed\\xa0\\x80"},
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const Row& row : rows) EXPECT_EQ(Log::Escaped(row.in), row.out) << row.out;

    TestWorld tw;
    const std::string dir = tw.dataDir() + "/evil\n[error] forged";
    fs::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir + "/prefs.json").c_str(), 0600), 0);
    Prefs::Open(dir + "/prefs.json");
    ASSERT_FALSE(tw.lines().empty());
    for (const std::string& l : tw.lines()) EXPECT_EQ(l.find('\n'), std::string::npos) << l;
    EXPECT_TRUE(tw.LoggedContaining("evil\\n[error] forged/prefs.json"));
    KeptFiles::Unblock(dir + "/prefs.json");
}

}  // namespace
}  // namespace kemora
