// The whole story, played one way from the first level to the closing panel, ends the same
// way for each of the three girls: best answers earn the best ending, the first right answer
// every time (often the plain one) the good ending, wrong answers the alone ending. The three
// styles of one girl run side by side.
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

TEST_P(StoryBalance, TheSamePlayStyleEarnsTheSameEndingForEveryGirl) {
    const int girl = GetParam();
    struct Case {
        const char* style;
        const char* ending;
    };
    const Case cases[] = {{"best", "best"}, {"right", "good"}, {"wrong", "alone"}};
    std::vector<std::future<ProcessResult>> runs;
    for (const Case& c : cases) {
        const std::string args = std::string(" --girl ") + std::to_string(girl) + " --autoplay " + c.style +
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
        EXPECT_EQ(r.status, 0) << cases[i].style;
        EXPECT_EQ(PlainLines(r.out), std::string(cases[i].ending) + "\n") << "girl " << girl << " " << cases[i].style;
    }
}

INSTANTIATE_TEST_SUITE_P(Girls, StoryBalance, ::testing::Values(1, 2, 3));

}  // namespace
