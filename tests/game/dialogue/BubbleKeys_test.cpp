// The whole program plays the same levels twice in one data folder: the bubbles' "EFCT" keys are
// keyed by deterministic object ids, so the second run reuses them and the store does not grow.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace {

std::string Kemora(const std::string& args, int* status = nullptr) {
    kemora::ProcessResult r = kemora::RunKemora(args, kemora::Stderr::Discard);
    if (status) *status = r.status;
    return r.out;
}

nlohmann::json Prefs(const std::string& dir) { return nlohmann::json::parse(Kemora("--data-dir " + dir + " --prefs")); }

TEST(BubbleKeys, SecondPlayOfTheSameLevelsAddsNoKeys) {
    std::string dir = kemora::TempDir("bubbles");
    std::ofstream(dir + "/prefs.json") << R"({"GIRL_TYPE":1})";
    const std::string play = "--headless --data-dir " + dir + " --girl 1 --autoplay best --until-level 3";
    int status = -1;
    Kemora(play, &status);
    ASSERT_EQ(status, 0);
    nlohmann::json first = Prefs(dir);
    size_t bubbles = 0;
    for (auto& [key, value] : first.items())
        if (key.rfind("EFCT", 0) == 0) ++bubbles;
    EXPECT_GT(bubbles, 20u);  // levels 0 to 2 spoke through their bubbles

    // Back to the start of the story, the bubbles' keys kept; the same play again.
    nlohmann::json reset = first;
    reset["LEVEL_1"] = 0;
    reset["HEAD_SUM_1"] = 0;
    std::ofstream(dir + "/prefs.json") << reset.dump();
    Kemora(play, &status);
    ASSERT_EQ(status, 0);
    nlohmann::json second = Prefs(dir);
    EXPECT_EQ(second.size(), first.size());
    for (auto& [key, value] : second.items()) EXPECT_TRUE(first.contains(key)) << "new key " << key;
    std::filesystem::remove_all(dir);
}

}  // namespace
