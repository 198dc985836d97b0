// The story map: the maps in docs/ are current with the content (CI fails while they are
// stale), and a map made from an edited copy of the content shows what the edit changed: an
// answer's verdict for one girl, a line gated by her heart score, the last level's endings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;

struct MapRun {
    int status;
    std::string out;
};
MapRun StoryMap(const std::string& args) {
    const std::string cmd = std::string(KEMORA_STORY_MAP_BIN) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, ""};
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}
void Write(const std::string& path, const nlohmann::json& j) { std::ofstream(path, std::ios::trunc) << j.dump(1); }
// The lines of one girl's table (between her heading and the next).
std::string TableOf(const std::string& doc, const std::string& girl) {
    size_t at = doc.find("(" + girl + ")\n");
    if (at == std::string::npos) return "";
    size_t end = doc.find("\n### ", at);
    return doc.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(StoryMapTest, TheMapsInDocsAreCurrentWithTheContent) {
    MapRun r = StoryMap("--check " KEMORA_TEST_DIR "/../content " KEMORA_TEST_DIR "/../docs");
    EXPECT_EQ(r.status, 0) << r.out << "\nregenerate: build/tools/story_map content docs";
}

TEST(StoryMapTest, AnEditedCopyShowsTheNewVerdictTheGatedLineAndGoesStale) {
    const std::string dir = TempDir("storymap");
    const std::string content = dir + "/content", docs = dir + "/docs";
    fs::copy(KEMORA_TEST_DIR "/../content", content, fs::copy_options::recursive);
    ASSERT_EQ(StoryMap(content + " " + docs).status, 0);
    ASSERT_EQ(StoryMap("--check " + content + " " + docs).status, 0) << "a map just made is current";
    for (const char* girl : {"dreamy", "humorous", "mature"}) {
        EXPECT_NE(Read(docs + "/story-map/" + girl + ".svg").find("<svg"), std::string::npos) << girl;
        // The last level's four endings by score, each on its branch.
        const std::string table = TableOf(Read(docs + "/STORY-MAP.md"), girl);
        for (const char* ending : {"ending: alone", "ending: bad", "ending: good", "ending: best"})
            EXPECT_NE(table.find(ending), std::string::npos) << girl << " " << ending;
    }

    // Level 5: the first answer is made wrong for the mature girl only, and a line of the
    // opening is gated by the score.
    const std::string level = content + "/levels/level_05.json";
    nlohmann::json l = ReadJson(level);
    l["question"]["answers"][0]["mature"]["ending"] = "false1";
    l["question"]["answers"][0]["mature"]["best"] = false;
    std::string gated;
    for (auto& b : l["script"])
        if (b.contains("say")) {
            gated = b["text"].get<std::string>();
            b["heartsAtLeast"] = 321;
            break;
        }
    Write(level, l);
    MapRun stale = StoryMap("--check " + content + " " + docs);
    EXPECT_EQ(stale.status, 1);
    for (const char* file : {"STORY-MAP.md", "story-map/mature.svg", "story-map/dreamy.dot"})
        EXPECT_NE(stale.out.find(std::string("stale: ") + docs + "/" + file), std::string::npos) << stale.out;

    ASSERT_EQ(StoryMap(content + " " + docs).status, 0);
    const std::string doc = Read(docs + "/STORY-MAP.md");
    struct Case {
        const char* girl;
        const char* row;  // what the level's first answer row must say
    };
    for (const Case& c : {Case{"mature", "| 5 | A1 L05_A1"}, Case{"dreamy", "| 5 | A1 L05_A1"}}) {
        const std::string table = TableOf(doc, c.girl);
        size_t row = table.find(c.row);
        ASSERT_NE(row, std::string::npos) << c.girl;
        const std::string line = table.substr(row, table.find('\n', row) - row);
        const bool mature = std::string(c.girl) == "mature";
        EXPECT_EQ(line.find("| wrong | false1 |") != std::string::npos, mature) << line;
        EXPECT_NE(table.find(gated + " (hearts >= 321)"), std::string::npos) << c.girl;
    }
    EXPECT_NE(Read(docs + "/story-map/mature.dot").find(gated + " if hearts >= 321"), std::string::npos);
    fs::remove_all(dir);
}

TEST(StoryMapTest, ContentTheReaderRefusesMakesNoMap) {
    const std::string dir = TempDir("storymap-bad");
    fs::copy(KEMORA_TEST_DIR "/../content", dir + "/content", fs::copy_options::recursive);
    std::ofstream(dir + "/content/levels/level_07.json", std::ios::trunc) << "{\"index\": 7, ";
    MapRun r = StoryMap(dir + "/content " + dir + "/docs");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("level_07.json"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir + "/docs/STORY-MAP.md"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kemora
