// Hostile content, one case per row on a copy of the shipped content: links out of the content
// folder for every kind of file, special files, texts too long to lay out, numbers JSON cannot
// hold and markers that would stop a level for ever. On every row the game's own reader refuses
// the file with a line naming it and what is wrong, and --check-content (a separate process)
// exits 1 with the same words: the checker passes nothing the game refuses, and the reverse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "game/characters/CharacterDesc.h"
#include "game/characters/StageSets.h"
#include "scenes/level/LevelContent.h"
#include "tests/support/KemoraProcess.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in, nullptr, true, true);
}
void WriteJson(const fs::path& p, const json& j) { std::ofstream(p) << j.dump(1); }
// Gives the bytes as they stand, for the rows that replace a number in the text itself. Going
// through a json value would not keep the exact spelling those rows need.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Moves a file out of the content folder and leaves a link to it in its place.
void LinkOut(const fs::path& file, const fs::path& outside) {
    fs::create_directories(outside);
    const fs::path target = outside / file.filename();
    fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    fs::remove(file);
    // The link can only be made once the file's name is free. A relative target would be resolved
    // from the link's own folder, so outside has to be an absolute path. The content stays
    // readable through the link, so a refusal must come from where it leads.
    fs::create_symlink(target, file);
}

// Adds a beat to a group of a level.
void AddBeat(const fs::path& level, const char* group, const json& beat) {
    json l = ReadJson(level);
    // Appends at the end whatever the beat's time is, so its index depends on the shipped group's
    // length, and the rows that use this name the place only up to the "[".
    l["groups"][group].push_back(beat);
    WriteJson(level, l);
}

// Which of the game's readers meets the file, as the game calls it.
enum class Reader { Levels, TextTables, Character, Sound, Place };

// Every line the game's reader gave (faults or log lines) for the broken copy at `dir`.
std::vector<std::string> GameRead(Reader reader, const fs::path& dir, const std::string& name) {
    std::vector<std::string> lines;
    std::vector<ContentFault> faults;
    // The character and sound readers are given no fault list, so what they say is caught from the
    // log. The listener holds a reference to a local, so it has to be removed before the function
    // returns.
    const int listener = Log::AddListener([&lines](LogLevel, const std::string& line) { lines.emplace_back(line); });
    const std::string shipped = ContentDir::Path();
    // Those two readers are not told the folder either: the sound path comes from ContentDir, and
    // the character reader gets only a name. The override points them at the broken copy.
    ContentDir::Override(dir.string());
    switch (reader) {
        case Reader::Levels: LoadAllLevels((dir / "levels").string(), faults); break;
        case Reader::TextTables: Localization::Load((dir / "loc").string(), faults); break;
        case Reader::Character: LoadCharacterDesc(name); break;
        case Reader::Sound:
            // A sound that loads is the failure here. The added line matches no row's expected
            // words, but it shows up in the failure message.
            if (AudioClip::Load(ContentDir::File("sounds/" + name), 44100)) lines.push_back("the sound was played");
            break;
        case Reader::Place: LoadStageSet(name, faults, dir.string()); break;
    }
    // The test copies ContentDir::Path() at the start of each row. Without this the next row would
    // copy from a broken folder that has already been deleted.
    ContentDir::Override(shipped);
    Log::RemoveListener(listener);
    for (const ContentFault& f : faults) lines.push_back(f.Line());
    return lines;
}

struct Row {
    const char* name;
    Reader reader;
    const char* item;  // the character, sound or place the game asks for
    std::function<void(const fs::path& dir, const fs::path& outside)> breakIt;
    const char* file;   // both must name the file ...
    const char* what;   // ... and say this of it
};

TEST(HostileContent, TheCheckerAndTheGameRefuseEveryCaseAlike) {
    const Row rows[] = {
        {"a level linked out", Reader::Levels, "",
         [](const fs::path& d, const fs::path& out) { LinkOut(d / "levels/level_05.json", out); }, "level_05.json",
         "leads outside the content folder"},
        {"the levels folder linked out", Reader::Levels, "",
         [](const fs::path& d, const fs::path& out) {
             // The level files stay ordinary files; only the folder above them becomes a link.
             // Looking at the file alone would not show that, so the whole path has to be
             // followed.
             fs::rename(d / "levels", out / "levels");
             fs::create_directory_symlink(out / "levels", d / "levels");
         },
         "level_00.json", "leads outside the content folder"},
        {"a text table linked out", Reader::TextTables, "",
         [](const fs::path& d, const fs::path& out) { LinkOut(d / "loc/en.json", out); }, "loc/en.json",
         "leads outside the content folder"},
        {"a sound linked out", Reader::Sound, "GET_HEAD.wav",
         [](const fs::path& d, const fs::path& out) { LinkOut(d / "sounds/GET_HEAD.wav", out); }, "GET_HEAD.wav",
         "leads outside the content folder"},
        {"a character linked out", Reader::Character, "man",
         [](const fs::path& d, const fs::path& out) { LinkOut(d / "characters/man.json", out); }, "man.json",
         "leads outside the content folder"},
        {"a place linked out", Reader::Place, "beach",
         [](const fs::path& d, const fs::path& out) { LinkOut(d / "places/beach.json", out); }, "places/beach.json",
         "leads outside the content folder"},
        {"a FIFO for a level", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             // Opening a FIFO for reading waits until someone opens it for writing, and nobody
             // does here. The reader has to look at the kind of file before opening it, or the
             // test would hang.
             fs::remove(d / "levels/level_06.json");
             ASSERT_EQ(::mkfifo((d / "levels/level_06.json").c_str(), 0600), 0);
         },
         "level_06.json", "is not a file"},
        {"a FIFO for a sound", Reader::Sound, "GERL_TALK.wav",
         [](const fs::path& d, const fs::path&) {
             fs::remove(d / "sounds/GERL_TALK.wav");
             ASSERT_EQ(::mkfifo((d / "sounds/GERL_TALK.wav").c_str(), 0600), 0);
         },
         "GERL_TALK.wav", "is not a file"},
        {"an 8 MB line in a text table", Reader::TextTables, "",
         [](const fs::path& d, const fs::path&) {
             json t = ReadJson(d / "loc/vi.json");
             // The phrase is 28 bytes long. 299593 whole repeats make 8388604 bytes and the cut
             // adds the 4 of "Anh ", which gives 8388608. The cut does not split a Vietnamese
             // letter, which would make dump throw on invalid UTF-8.
             std::string line;
             while (line.size() < (8u << 20)) line += "Anh nhớ em nhiều lắm. ";
             t["L05_PREV"] = line.substr(0, 8u << 20);
             WriteJson(d / "loc/vi.json", t);
         },
         "loc/vi.json: term L05_PREV", "the text is 8388608 bytes long (at most 4096)"},
        {"a 200 KB line of one word in a text table", Reader::TextTables, "",
         [](const fs::path& d, const fs::path&) {
             json t = ReadJson(d / "loc/en.json");
             t["L05_PREV"] = std::string(200000, 'a');
             WriteJson(d / "loc/en.json", t);
         },
         "loc/en.json: term L05_PREV", "the text is 200000 bytes long (at most 4096)"},
        {"a level line key of 5000 bytes", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             AddBeat(d / "levels/level_05.json", "ending1", {{"at", 10}, {"say", "man"}, {"text", std::string(5000, 'k')}});
         },
         "level_05.json: groups.ending1[", "\"text\" is 5000 bytes long (at most 4096)"},
        {"1001 lines in one level", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             json l = ReadJson(d / "levels/level_05.json");
             // Counts the beats with a "say" in the script and in the groups, then fills up to
             // exactly one over the limit. With 40 lines already there, the while loop would run
             // for 40 to 1000 and add 961.
             size_t lines = 0;
             for (const json& b : l["script"]) lines += b.contains("say");
             for (auto& [name, beats] : l["groups"].items())
                 for (const json& b : beats) lines += b.contains("say");
             while (lines++ < 1001) l["groups"]["ending2"].push_back({{"at", 12}, {"dur", 1}, {"say", "man"}, {"text", "L05_PREV"}});
             WriteJson(d / "levels/level_05.json", l);
         },
         "level_05.json", "has 1001 lines; a level holds at most 1000"},
        {"a duration of 1e999", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             // Changed as text, because the parser refuses 1e999 as an overflow and an infinite
             // double would be written out as null. The number could not reach the file through
             // WriteJson.
             const std::string text = ReadText(d / "levels/level_05.json");
             std::ofstream(d / "levels/level_05.json") << std::regex_replace(text, std::regex("\"duration\": [0-9.]+"), "\"duration\": 1e999");
         },
         "level_05.json", "is not valid JSON (line 4, column 15): number overflow parsing '1e999'"},
        {"a duration of -0", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             const std::string text = ReadText(d / "levels/level_05.json");
             // -0 compares equal to 0, so a test for 0 .. 3600 alone would let it through. The
             // expected line is the stricter rule that the duration is more than 0.
             std::ofstream(d / "levels/level_05.json") << std::regex_replace(text, std::regex("\"duration\": [0-9.]+"), "\"duration\": -0");
         },
         "level_05.json: duration", "\"duration\" must be more than 0 s"},
        {"a time out of range says what it is", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) { AddBeat(d / "levels/level_05.json", "ending1", {{"at", 70.25}, {"call", "CameraSake"}}); },
         "level_05.json: groups.ending1[", "\"at\" must lie within 0 .. 55.5 (it is 70.25)"},
        {"JumpTime back to 0", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             // The target lies before the marker, so the level would play from 0 s to 30 s, meet
             // the same marker and jump again without end.
             AddBeat(d / "levels/level_05.json", "ending1", {{"at", 30}, {"call", "JumpTime"}, {"arg", 0}});
         },
         "level_05.json: groups.ending1[", "\"JumpTime\" at 30 s jumps to 0 s, back to where it is played again"},
        {"JumpTime past the end", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             AddBeat(d / "levels/level_05.json", "ending1", {{"at", 30}, {"call", "JumpTime"}, {"arg", 60}});
         },
         "level_05.json: groups.ending1[", "\"JumpTime\" at 30 s jumps to 60 s, past the level's end at 55.5 s"},
        {"JumpTime over its branch's level end", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             // 45 s lies ahead of 30 s and before the end at 55.5 s, so neither of the two rules
             // above refuses it. It is refused because the jump skips the level end markers of its
             // own group.
             AddBeat(d / "levels/level_05.json", "ending1", {{"at", 30}, {"call", "JumpTime"}, {"arg", 45}});
         },
         "level_05.json: groups.ending1[", "past every level end (\"NeckTimeLine\") of group \"ending1\""},
        {"JumpTime without a time", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) { AddBeat(d / "levels/level_05.json", "ending1", {{"at", 30}, {"call", "JumpTime"}}); },
         "level_05.json: groups.ending1[", "\"JumpTime\" needs the time to jump to"},
        {"the heart-score switch jumping back", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             json l = ReadJson(d / "levels/level_33.json");
             // Changes the shipped marker instead of adding one. The value() call gives an empty
             // text for beats without a "call", so those are passed over.
             for (json& b : l["groups"]["ending3"])
                 if (b.value("call", "") == "JumpTimeLine") b["arg"] = 5;
             WriteJson(d / "levels/level_33.json", l);
         },
         "level_33.json: groups.ending3[", "\"JumpTimeLine\" at 128 s jumps to 5 s, back to where it is played again"},
        {"LoadGame as a marker", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) { AddBeat(d / "levels/level_05.json", "ending2", {{"at", 20}, {"call", "LoadGame"}}); },
         "level_05.json: groups.ending2[", "\"LoadGame\" starts the level over from 0 s, so it never ends"},
        {"TetMainTimeLine(-1)", Reader::Levels, "",
         [](const fs::path& d, const fs::path&) {
             json l = ReadJson(d / "levels/level_05.json");
             l["script"].push_back({{"at", 3}, {"call", "TetMainTimeLine"}, {"arg", -1}});
             WriteJson(d / "levels/level_05.json", l);
         },
         "level_05.json: script[", "\"TetMainTimeLine\" with -1 hands the level to another level's timeline"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path root = TempDir("hostile");
        // The outside folder lies beside the content folder, so a link to it leaves the content,
        // yet both go when root is removed.
        const fs::path dir = root / "content", outside = root / "outside";
        fs::copy(ContentDir::Path(), dir, fs::copy_options::recursive);
        fs::create_directories(outside);
        row.breakIt(dir, outside);

        bool gameSaid = false;
        std::string heard;
        for (const std::string& line : GameRead(row.reader, dir, row.item)) {
            heard += line + "\n";
            // Both parts have to stand in the same line. They are kept apart in the row because an
            // index can come between them, as in groups.ending1[ followed by the beat's number and
            // then the message.
            gameSaid = gameSaid || (line.find(row.file) != std::string::npos && line.find(row.what) != std::string::npos);
        }
        EXPECT_TRUE(gameSaid) << "the game did not refuse it saying: " << row.file << " ... " << row.what << "\n" << heard.substr(0, 2000);

        ProcessResult r = RunKemora("--check-content --content-dir " + dir.string());
        EXPECT_EQ(r.status, 1) << r.out.substr(0, 2000);
        bool checkerSaid = false;
        // Split into lines, so that the file named by one fault and the words of another cannot
        // pass together as a match.
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);)
            checkerSaid = checkerSaid || (line.find(row.file) != std::string::npos && line.find(row.what) != std::string::npos);
        EXPECT_TRUE(checkerSaid) << "the checker did not say: " << row.file << " ... " << row.what << "\n" << r.out.substr(0, 2000);
        fs::remove_all(root);
    }
    // The text table rows read broken tables into this process; the shipped ones are put back for
    // the tests that follow.
    Localization::Load(ContentDir::File("loc"));
}

// The shipped content passes, so none of the rules above refuses what the story needs.
TEST(HostileContent, TheShippedContentPasses) {
    ProcessResult r = RunKemora("--check-content");
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 3000);
    EXPECT_NE(r.out.find("content ok"), std::string::npos);
}

}  // namespace
}  // namespace kemora
