// Whole stories played headless, one per girl and play style (and on the phone build), leave
// exactly the stored progress recorded in tests/fixtures/stored_progress: the preference store
// (every key but the "EFCT" dialogue copies, whose ids belong to the run), the memories and
// the seen lines. A change to how a level flows that changes what a player keeps fails here.
//
// To record the files again after a change that is meant to change stored progress, run the
// test with KEMORA_WRITE_STORED_PROGRESS=1; it writes the files into the source tree and skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace {

using nlohmann::json;

struct StoryCase {
    int girl;
    const char* style;     // --autoplay
    const char* platform;  // --platform
    const char* extra;     // more flags for the run
    const char* ending;    // what --until-ending prints
    const char* start = nullptr;  // the store the run starts from (prefs.json), or a fresh one
};

// The seeds are fixed per case so a run repeats exactly; the phone runs close every advert
// (the default) or watch the level end's rewarded offers, and one desktop run skips runners.
const StoryCase kCases[] = {
    {1, "best", "pc", "", "best"},
    {1, "right", "pc", "", "good"},
    {1, "wrong", "pc", "", "alone"},
    {2, "best", "pc", "", "best"},
    {2, "right", "pc", "", "good"},
    {2, "wrong", "pc", "", "alone"},
    {3, "best", "pc", "", "best"},
    {3, "right", "pc", "", "good"},
    {3, "wrong", "pc", "", "alone"},
    {2, "best", "pc", " --autoplay-runner skip", "best"},
    {1, "best", "android", "", "best"},
    {1, "best", "android", " --autoplay-ads watch", "best"},
    {2, "right", "android", "", "bad"},  // smaller pay-outs on phones
    {3, "wrong", "android", "", "alone"},
    // A runner left in progress when the game closed: resumed as the level loads, it ends its
    // level; at the last level it gives the story back for the question and the ending.
    {2, "best", "pc", "", "best", R"({"GIRL_TYPE":2,"LEVEL_2":12,"GAME_PLAY_2":1,"HEAD_SUM_2":900})"},
    {2, "best", "pc", "", "bad", R"({"GIRL_TYPE":2,"LEVEL_2":33,"GAME_PLAY_2":1,"HEAD_SUM_2":900})"},
};

std::string CaseName(const StoryCase& c) {
    std::string name = "girl" + std::to_string(c.girl) + "_" + c.style + "_" + c.platform;
    if (std::string(c.extra).find("skip") != std::string::npos) name += "_runner_skip";
    if (std::string(c.extra).find("watch") != std::string::npos) name += "_ads_watch";
    if (c.start) name += std::string("_resumed_runner_level") + (std::string(c.start).find(":33") != std::string::npos ? "33" : "12");
    return name;
}

void PrintTo(const StoryCase& c, std::ostream* os) { *os << CaseName(c); }

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a data folder keeps after the run, in one comparable object.
json KeptInFolder(const std::string& dir) {
    kemora::ProcessResult prefs = kemora::RunKemora("--data-dir " + dir + " --prefs", kemora::Stderr::Discard);
    json store = json::parse(prefs.out, nullptr, false);
    json kept = json::object();
    if (store.is_object())
        for (auto it = store.begin(); it != store.end(); ++it)
            if (it.key().rfind("EFCT", 0) != 0) kept[it.key()] = it.value();
    json seen = json::array();
    std::istringstream lines(ReadFile(std::filesystem::path(dir) / "seen_lines.txt"));
    for (std::string line; std::getline(lines, line);) seen.push_back(line);
    std::string memories = ReadFile(std::filesystem::path(dir) / "memories.json");
    return json{{"prefs", kept},
                {"memories", memories.empty() ? json(nullptr) : json::parse(memories, nullptr, false)},
                {"seen_lines", seen}};
}

std::filesystem::path GoldenPath(const StoryCase& c) {
    return std::filesystem::path(KEMORA_TEST_DIR) / "fixtures" / "stored_progress" / (CaseName(c) + ".json");
}

class StoredProgress : public ::testing::TestWithParam<StoryCase> {};

TEST_P(StoredProgress, AWholeStoryStoresWhatItStoredBefore) {
    const StoryCase& c = GetParam();
    std::string dir = kemora::TempDir("stored");
    ASSERT_FALSE(dir.empty());
    if (c.start) std::ofstream(std::filesystem::path(dir) / "prefs.json") << c.start;
    const std::string args = "--headless --data-dir " + dir + " --girl " + std::to_string(c.girl) + " --autoplay " +
                             c.style + " --platform " + c.platform + c.extra + " --until-ending --seed " +
                             std::to_string(70 + c.girl);
    kemora::ProcessResult run = kemora::RunKemora(args, kemora::Stderr::Discard);
    ASSERT_EQ(run.status, 0) << args << "\n" << run.out;
    EXPECT_NE(run.out.find(std::string(c.ending) + "\n"), std::string::npos) << run.out;
    json got = KeptInFolder(dir);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(got["prefs"].contains("LEVEL_" + std::to_string(c.girl))) << got.dump(1);

    const std::filesystem::path golden = GoldenPath(c);
    if (const char* w = std::getenv("KEMORA_WRITE_STORED_PROGRESS"); w && std::string(w) == "1") {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden) << got.dump(1) << "\n";
        GTEST_SKIP() << "wrote " << golden;
    }
    std::string text = ReadFile(golden);
    ASSERT_FALSE(text.empty()) << "no recorded progress at " << golden;
    json want = json::parse(text, nullptr, false);
    ASSERT_FALSE(want.is_discarded()) << golden;
    // The difference as a patch from the recorded store to this run's, so a failure names keys.
    EXPECT_EQ(got, want) << CaseName(c) << " differs from " << golden << ":\n" << json::diff(want, got).dump(1);
}

INSTANTIATE_TEST_SUITE_P(Stories, StoredProgress, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StoryCase>& i) { return CaseName(i.param); });

}  // namespace
