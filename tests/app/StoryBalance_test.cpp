// The whole story, played one way from the first level to the closing panel, ends the same
// way for each of the three girls, on desktop and on the phone build.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "tests/support/KemoraProcess.h"

namespace {

using kemora::ProcessResult;

// The lines of the output that are not log lines (the ending --until-ending prints).
std::string PlainLines(const std::string& out) {
    std::string plain;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line[0] != '[') plain += line + "\n";
        start = end + 1;
    }
    return plain;
}

class StoryBalance : public ::testing::TestWithParam<int> {};

// Each girl, each play style, on desktop and on the phone build: best answers earn the best
// ending, the first right answer every time the good one, wrong answers the alone one, and
// answering always in her surface flavour the good one, not the best (her best answers do not
// all sound like her). On the phone the rewarded offers at the level ends are watched; a right
// player who declines them ends bad, never alone. The runs of one girl go side by side.
TEST_P(StoryBalance, EachPlayStyleEarnsItsEndingForEveryGirlOnEveryPlatform) {
    const int girl = GetParam();
    struct Case {
        const char* style;
        const char* platform;  // extra flags
        const char* ending;
    };
    const char* const phone = " --platform android --autoplay-ads watch";
    const Case cases[] = {
        {"best", "", "best"},    {"right", "", "good"},    {"wrong", "", "alone"},    {"flavour", "", "good"},
        {"best", phone, "best"}, {"right", phone, "good"}, {"wrong", phone, "alone"}, {"flavour", phone, "good"},
        {"right", " --platform android --autoplay-ads decline", "bad"},
    };
    std::vector<std::future<ProcessResult>> runs;
    for (const Case& c : cases) {
        const std::string args = std::string(" --girl ") + std::to_string(girl) + " --autoplay " + c.style + c.platform +
                                 " --until-ending --seed " + std::to_string(40 + girl);
        runs.push_back(std::async(std::launch::async, [args] {
            std::string dir = kemora::TempDir("balance");
            ProcessResult r = kemora::RunKemora("--headless --data-dir " + dir + args, kemora::Stderr::Discard);
            std::filesystem::remove_all(dir);
            return r;
        }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        ProcessResult r = runs[i].get();
        SCOPED_TRACE(std::string(cases[i].style) + cases[i].platform);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(PlainLines(r.out), std::string(cases[i].ending) + "\n") << "girl " << girl;
    }
}

INSTANTIATE_TEST_SUITE_P(Girls, StoryBalance, ::testing::Values(1, 2, 3));

}  // namespace
