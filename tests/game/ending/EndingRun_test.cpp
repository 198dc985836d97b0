// The whole program at the last level: started there with a stored heart score, the automated
// player stops at the closing panel and prints the ending the score earned, for each girl.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace {

using kemora::ProcessResult;

ProcessResult Kemora(const std::string& args) { return kemora::RunKemora(args, kemora::Stderr::Discard); }

// The lines of the output that are not log lines.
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

TEST(EndingRun, StoredHeartScorePicksTheEndingThePanelShows) {
    struct Case {
        int hearts;
        const char* ending;
    };
    for (int girl = 1; girl <= 3; ++girl) {
        for (Case c : {Case{400, "alone"}, Case{700, "bad"}, Case{1100, "good"}, Case{1300, "best"}}) {
            std::string dir = kemora::TempDir("ending");
            std::ofstream(dir + "/prefs.json") << "{\"GIRL_TYPE\":" << girl << ",\"LEVEL_" << girl
                                               << "\":33,\"HEAD_SUM_" << girl << "\":" << c.hearts << "}";
            ProcessResult r = Kemora("--headless --data-dir " + dir + " --girl " + std::to_string(girl) +
                           " --autoplay best --until-ending");
            EXPECT_EQ(r.status, 0) << "girl " << girl << " hearts " << c.hearts;
            EXPECT_EQ(PlainLines(r.out), std::string(c.ending) + "\n") << "girl " << girl << " hearts " << c.hearts;
            std::filesystem::remove_all(dir);
        }
    }
}

}  // namespace
