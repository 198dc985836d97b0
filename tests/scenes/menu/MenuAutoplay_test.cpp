// The whole program: the automated player starts in the menu, clicks the girl's card and Play,
// and reaches the level only through the loading screen.
#include "scenes/menu/MenuAutoplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kemora {
namespace {

TEST(MenuAutoplayTest, HeadlessRunGoesThroughTheMenuIntoLevelZero) {
    namespace fs = std::filesystem;
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/kemora-menu-autoplay-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path log = dir / "run.log";
    const std::string cmd = std::string(KEMORA_BIN) + " --headless --data-dir " + (dir / "data").string() +
                            " --autoplay best --girl 3 --until-level 1 --seconds 600 --log " + log.string() +
                            " > /dev/null 2>&1";
    // system() waits for the program to end, so the log is complete when it is read below; a
    // nonzero exit status stops the test.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Each find gives the offset of the first match, so comparing offsets compares when each event
    // was first logged.
    const size_t menu = s.find("SCENE: loaded MainMenu");
    const size_t card = s.find("AUTOPLAY menu: card 3 clicked");
    const size_t play = s.find("AUTOPLAY menu: Play clicked");
    const size_t level = s.find("SCENE: loaded GamePlay");
    const size_t answer = s.find("AUTOPLAY level 0 girl 3");
    // npos is the largest size_t, so a missing later line would pass the "less than" checks below;
    // these assertions rule that out first.
    ASSERT_NE(menu, std::string::npos);
    ASSERT_NE(card, std::string::npos);
    ASSERT_NE(play, std::string::npos);
    ASSERT_NE(level, std::string::npos);
    ASSERT_NE(answer, std::string::npos);
    EXPECT_LT(menu, card);
    EXPECT_LT(card, play);
    // The level scene must load after the Play click, and the first answer must follow that load.
    EXPECT_LT(play, level);
    EXPECT_LT(level, answer);
    EXPECT_NE(s.find("stored level 1 reached"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kemora
