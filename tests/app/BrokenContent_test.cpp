// Broken content, one fault per row on a copy of the shipped content: the game's own reader
// refuses it naming file and place (no crash), and --check-content exits 1 with the same line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "game/characters/StageSets.h"
#include "scenes/level/LevelContent.h"
#include "scenes/level/MiniGameStage.h"
#include "tests/support/KemoraProcess.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Parses with exceptions on, so a missing or malformed shipped file throws and fails the test
// instead of giving an empty value. The last argument lets the file hold comments; they are lost
// once WriteJson writes the value back.
json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in, nullptr, true, true);
}
// The stream is a temporary that closes at the end of the statement, so the file is written out
// before a reader opens it.
void WriteJson(const fs::path& p, const json& j) { std::ofstream(p) << j.dump(1); }

// Which of the game's readers meets the file.
enum class Reader { Levels, Place, Captions, TextTables };

// Runs one reader inside the test process and returns the faults it collected. The level and text
// table readers take their own sub-folder, the other two the content folder itself; place matters
// only to Reader::Place.
std::vector<ContentFault> GameRead(Reader reader, const std::string& dir, const std::string& place) {
    std::vector<ContentFault> faults;
    switch (reader) {
        case Reader::Levels: LoadAllLevels(dir + "/levels", faults); break;
        case Reader::Place: LoadStageSet(place, faults, dir); break;
        case Reader::Captions: CheckMiniGameCaptions(dir, faults); break;
        case Reader::TextTables: Localization::Load(dir + "/loc", faults); break;
    }
    return faults;
}

struct Row {
    const char* name;
    Reader reader;
    const char* place;  // Reader::Place: the place name the level asks for
    std::function<void(const fs::path& dir)> breakIt;
    const char* line;   // file and place (and the start of the message) both must print
};

TEST(BrokenContent, EachFaultIsRefusedWithFileAndPlaceByTheGameAndByTheChecker) {
    // Writes level 5 again under another file name. The index member stays 5, which is in range,
    // so the number in the file name is what the reader has to refuse.
    auto copyLevel = [](const fs::path& d, const char* to, int index) {
        json l = ReadJson(d / "levels/level_05.json");
        l["index"] = index;
        WriteJson(d / "levels" / to, l);
    };
    const Row rows[] = {
        {"index at the int limit", Reader::Levels, "", [&](const fs::path& d) { copyLevel(d, "level_2147483647.json", 5); },
         "level_2147483647.json: the level number in the file name lies outside 0 .. 999"},
        {"index of five million", Reader::Levels, "", [&](const fs::path& d) { copyLevel(d, "level_5000000.json", 5); },
         "level_5000000.json: the level number in the file name lies outside 0 .. 999"},
        {"index beyond 32 bits", Reader::Levels, "", [&](const fs::path& d) { copyLevel(d, "level_99999999999.json", 5); },
         "level_99999999999.json: the level number in the file name lies outside 0 .. 999"},
        {"index member 1e308", Reader::Levels, "",
         [](const fs::path& d) {
             json l = ReadJson(d / "levels/level_04.json");
             // 1e308 is a finite JSON number, so it survives the write and the parse. The range
             // rule has to stop it before it becomes an int, because converting a double that
             // large is undefined.
             l["index"] = 1e308;
             WriteJson(d / "levels/level_04.json", l);
         },
         "level_04.json: index: \"index\" must be a whole number within 0 .. 999"},
        {"place time of the wrong type", Reader::Place, "bus_stop",
         [](const fs::path& d) {
             json p = ReadJson(d / "places/bus_stop.json");
             p["time"] = 7;
             WriteJson(d / "places/bus_stop.json", p);
         },
         "places/bus_stop.json: time: \"time\" must be a text"},
        {"band top of the wrong type", Reader::Place, "beach",
         [](const fs::path& d) {
             json p = ReadJson(d / "places/beach.json");
             p["bands"][0]["top"] = json::array({1, 2});
             WriteJson(d / "places/beach.json", p);
         },
         "places/beach.json: bands[0]: \"top\" must be a number"},
        {"caption of the wrong type", Reader::Captions, "",
         [](const fs::path& d) {
             json c = ReadJson(d / "levels/minigame_captions.json");
             // Both members have the wrong type, a text for "at" and a number for "text"; the row
             // asks only for the line about "at".
             c["level33"] = json::array({json{{"at", "soon"}, {"text", 3}}});
             WriteJson(d / "levels/minigame_captions.json", c);
         },
         "levels/minigame_captions.json: level33[0]: \"at\" must be a number"},
        {"a folder for a level file", Reader::Levels, "",
         [](const fs::path& d) {
             // The file has to go first: create_directory fails where a file already has the name.
             // The path still exists afterwards, so the expected answer is "is not a file" and not
             // "missing".
             fs::remove(d / "levels/level_03.json");
             fs::create_directory(d / "levels/level_03.json");
         },
         "level_03.json: is not a file"},
        {"a folder for a place", Reader::Place, "park",
         [](const fs::path& d) {
             fs::remove(d / "places/park.json");
             fs::create_directory(d / "places/park.json");
         },
         "places/park.json: is not a file"},
        {"a folder for the captions", Reader::Captions, "",
         [](const fs::path& d) {
             fs::remove(d / "levels/minigame_captions.json");
             fs::create_directory(d / "levels/minigame_captions.json");
         },
         "levels/minigame_captions.json: is not a file"},
        {"a broken text table", Reader::TextTables, "",
         [](const fs::path& d) { std::ofstream(d / "loc/vi.json") << "{\"UI_Home\": \"Về"; },
         "loc/vi.json: is not valid JSON (line 1, column 14): invalid string: missing closing quote"},
        {"a term that is not a text", Reader::TextTables, "",
         [](const fs::path& d) {
             json t = ReadJson(d / "loc/en.json");
             t["UI_Home"] = 12;
             WriteJson(d / "loc/en.json", t);
         },
         "loc/en.json: term UI_Home: the text must be a text"},
        {"a missing level file", Reader::Levels, "", [](const fs::path& d) { fs::remove(d / "levels/level_07.json"); },
         "level_07.json: missing"},
        {"a duration of 1e308", Reader::Levels, "",
         [](const fs::path& d) {
             json l = ReadJson(d / "levels/level_00.json");
             // The type is right here, so the range 0 .. 3600 has to refuse the value, not the
             // type check.
             l["duration"] = 1e308;
             WriteJson(d / "levels/level_00.json", l);
         },
         "level_00.json: duration: \"duration\" must lie within 0 .. 3600"},
        {"a call argument of 1e308", Reader::Levels, "",
         [](const fs::path& d) {
             json l = ReadJson(d / "levels/level_01.json");
             // The beat goes to the end of the script, so its index depends on how long the
             // shipped script is. The expected line therefore stops at "script[".
             l["script"].push_back(json{{"at", 1}, {"call", "Fade"}, {"arg", 1e308}});
             WriteJson(d / "levels/level_01.json", l);
         },
         "level_01.json: script["},
        {"a place name leading out", Reader::Place, "../../../evil",
         [](const fs::path& d) {
             json l = ReadJson(d / "levels/level_02.json");
             // The checker is given only a folder, so it has to meet the name through a level. The
             // game's reader gets the same name straight from the row's place.
             l["place"] = "../../../evil";
             WriteJson(d / "levels/level_02.json", l);
             std::ofstream(d.parent_path() / "evil.json") << "{}";
         },
         "places/../../../evil.json: the place name must be letters, digits"},
        {"a change of place leading out", Reader::Levels, "",
         [](const fs::path& d) {
             json l = ReadJson(d / "levels/level_03.json");
             l["script"].push_back(json{{"at", 2}, {"place", "../../../evil"}});
             WriteJson(d / "levels/level_03.json", l);
         },
         "level_03.json: script["},
        {"a change to a time of day that does not exist", Reader::Levels, "",
         [](const fs::path& d) {
             json l = ReadJson(d / "levels/level_04.json");
             l["script"].push_back(json{{"at", 2}, {"time", "noon"}});
             WriteJson(d / "levels/level_04.json", l);
         },
         "level_04.json: script["},
        {"a change to a broken place", Reader::Place, "wedding_garden",
         [](const fs::path& d) {
             json p = ReadJson(d / "places/wedding_garden.json");
             p["ground"] = 7;
             WriteJson(d / "places/wedding_garden.json", p);
         },
         "places/wedding_garden.json: .ground: a colour must be a text"},
        {"a change to a missing place", Reader::Place, "wedding_garden",
         [](const fs::path& d) { fs::remove(d / "places/wedding_garden.json"); },
         "places/wedding_garden.json: missing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::path root = TempDir("broken");
        fs::path dir = root / "content";
        // Each row starts from a whole copy, so the faults of earlier rows cannot mix with its own
        // and the shipped folder is left as it was.
        fs::copy(ContentDir::Path(), dir, fs::copy_options::recursive);
        row.breakIt(dir);

        bool found = false;
        // rfind from position 0 matches only at the front of the line: "level_01.json: script["
        // accepts a fault at any index, while a line that quotes the text further on does not
        // count.
        for (const ContentFault& f : GameRead(row.reader, dir.string(), row.place))
            found = found || f.Line().rfind(row.line, 0) == 0;
        // Levels missing altogether are the checker's finding; the game shows its error screen.
        if (std::string(row.name) != "a missing level file") {
            EXPECT_TRUE(found) << "the game reader did not say: " << row.line;
        }

        ProcessResult r = RunKemora("--check-content --content-dir " + dir.string());
        // Exactly 1, since 0 would mean the content passed and 2 is the status for bad flags.
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(row.line), std::string::npos) << row.line << "\n" << r.out;
        // The EXPECT checks above do not leave the function, so a failed row still cleans up and
        // the rows after it still run.
        fs::remove_all(root);
    }
    // The text table rows loaded broken tables into this process. Loading the shipped ones again
    // keeps later tests in the same program from reading what those rows left behind.
    Localization::Load(ContentDir::File("loc"));
}

// A refused level in play: the error screen, back to the menu, no crash.
TEST(BrokenContent, ARefusedLevelShowsTheErrorAndGoesBackToTheMenu) {
    fs::path root = TempDir("refused");
    fs::path dir = root / "content";
    fs::copy(ContentDir::Path(), dir, fs::copy_options::recursive);
    json l = ReadJson(dir / "levels/level_00.json");
    // The file stays valid JSON and only the first beat is wrong, so the refusal has to come from
    // the rules for beats, not from the parser.
    l["script"][0]["at"] = "soon";
    WriteJson(dir / "levels/level_00.json", l);
    ProcessResult r = RunKemora("--headless --data-dir " + (root / "data").string() + " --content-dir " + dir.string() +
                                " --autoplay best --girl 1 --seconds 12");
    EXPECT_GE(r.status, 0) << "the game must end normally\n" << r.out;
    EXPECT_NE(r.out.find("level 0 cannot be played: level_00.json: script[0]: \"at\" must be a number; back to the menu"),
              std::string::npos)
        << r.out.substr(0, 4000);
    // The menu may also have been loaded before the level was tried. Searching from the refusal
    // onwards counts only a return to it; the ASSERT is needed because npos is no place to search
    // from.
    size_t refused = r.out.find("back to the menu");
    ASSERT_NE(refused, std::string::npos);
    EXPECT_NE(r.out.find("SCENE: loaded MainMenu", refused), std::string::npos);
    fs::remove_all(root);
}

// --content-dir reaches the text tables too: they are read after the option applies.
TEST(BrokenContent, TheContentFolderOptionAppliesToTheTextTables) {
    fs::path root = TempDir("contentdir");
    fs::path dir = root / "content";
    fs::copy(ContentDir::Path(), dir, fs::copy_options::recursive);
    // Valid JSON with an array at the top, so it parses and is refused for its shape.
    std::ofstream(dir / "loc/en.json") << "[\"not a table\"]";
    ProcessResult r = RunKemora("--headless --data-dir " + (root / "data").string() + " --content-dir " + dir.string() +
                                " --seconds 1");
    // A refused text table is only logged in a normal run and the game still ends with 0, unlike
    // --check-content, which exits 1 on a fault.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("LOC: loc/en.json: is not a JSON object"), std::string::npos) << r.out.substr(0, 3000);
    fs::remove_all(root);
}

}  // namespace
}  // namespace kemora
