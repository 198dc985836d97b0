// The term lookup: current language by name, unknown terms warn once and read as themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Localization.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Writes two small language files, loads their folder and checks lookups before and after a switch
// of language, counting log lines to see that a missing term is reported once.
TEST(LocalizationTest, LooksUpTheCurrentLanguageAndWarnsOnceForAnUnknownTerm) {
    TestWorld tw;
    std::string dir = tw.dataDir() + "/loc";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/vi.json") << R"({"Me": "Anh", "An Nhiên": "An Nhiên"})";
    std::ofstream(dir + "/en.json") << R"({"Me": "Me"})";
    Localization::Load(dir);
    ASSERT_EQ(Localization::languages().size(), 2u);
    EXPECT_EQ(Localization::currentLanguage(), "Vietnamese");
    EXPECT_EQ(Localization::Get("Me"), "Anh");
    EXPECT_TRUE(Localization::SetLanguage("English"));
    EXPECT_EQ(Localization::Get("Me"), "Me");
    // This term is only in the Vietnamese file, so under English it falls back to the key itself.
    EXPECT_EQ(Localization::Get("An Nhiên"), "An Nhiên");
    Localization::Get("An Nhiên");
    int warnings = 0;
    // Adds 1 for each log line that quotes the term; the two lookups above must give a single
    // line.
    for (auto& l : tw.lines()) warnings += l.find("\"An Nhiên\"") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(Localization::SetLanguage("Klingon"));
    // A refused language leaves the earlier choice in place.
    EXPECT_EQ(Localization::currentLanguage(), "English");
}

}  // namespace
}  // namespace kemora
