// Live reload in a real window (Xvfb): the game starts anywhere (level 0, 9.3 s in, a scratch
// store) from a copy of the content with --dev; while the level plays, a line's text and a
// camera beat are edited in the copy. The new line must be on screen at the same timeline time
// and the camera where the edited beat puts it; then a broken edit must keep that content
// playing with the checker's message on screen. Screenshots of the three moments are kept in
// the test's folder for looking at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/ScreenCapture.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Graphic.h"
#include "game/dialogue/TextEffct.h"
#include "game/story/TimelineEvent.h"
#include "scenes/Options.h"
#include "scenes/level/LevelStageReload.h"
#include "scenes/level/LevelTimeline.h"
#include "tests/support/KemoraProcess.h"
#include "tests/support/Screenshot.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

// The bubble showing `term` now, if any.
TextEffct* Showing(const std::string& term) {
    for (TextEffct* fx : TextEffct::Enabled())
        if (fx->term == term && fx->gameObject().activeInHierarchy() && !fx->lineText().empty()) return fx;
    return nullptr;
}

int DiffPixels(const Shot& a, const Shot& b) {
    int n = 0;
    for (int y = 0; y < a.h && y < b.h; ++y)
        for (int x = 0; x < a.w && x < b.w; ++x) n += glm::any(glm::greaterThan(glm::abs(a.At(x, y) - b.At(x, y)), glm::ivec3(40)));
    return n;
}

TEST(LiveReloadWindowTest, AnEditedLineAndCameraPlayAtTheSameTimeAndABrokenEditKeepsThem) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    const std::string dir = TempDir("reload");
    const std::string content = dir + "/content", data = dir + "/data";
    fs::copy(KEMORA_TEST_DIR "/../content", content, fs::copy_options::recursive);
    fs::create_directories(data);
    const std::string store = R"({"Language": "Vietnamese"})";
    WriteText(data + "/prefs.json", store);
    const std::string levelFile = content + "/levels/level_00.json", viFile = content + "/loc/vi.json";
    const std::string newLine = "Anh đến muộn rồi, nhưng em vẫn đợi — dòng này vừa được sửa.";

    ParseResult parsed = ParseOptions({"--dev", "--content-dir", content, "--data-dir", data, "--level", "0", "--at", "9.3",
                                       "--girl", "1", "--reading", "fast", "--seed", "3", "--window", "1280x720"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    std::vector<std::string> log;
    int listener = Log::AddListener([&](LogLevel, const std::string& line) { log.push_back(line); });
    auto logged = [&](const std::string& part) {
        for (const std::string& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    };
    App app(parsed.options);
    app.Boot();
    ASSERT_LT(StartStoryRunModes(app), 0);
    app.UseFixedStep(1.0 / 60.0);

    enum class Step { ToLine, Edited, Settle, Reloaded, Broken, Done } step = Step::ToLine;
    std::string oldLine, shownAfter, typedAfter, problem, stillShown;
    double before = -1, jump = 1e9, cameraX = 0, cameraY = 0, cameraSize = 0, brokenAt = 0, after = 0;
    int frames = 0, shotFrame = 0, settleFrames = 0;
    const std::string shots[3] = {dir + "/1-before.png", dir + "/2-reloaded.png", dir + "/3-refused.png"};
    app.AddFrameWatcher([&]() -> int {
        if (++frames > 60 * 40) return 1;  // far past anything the steps need
        if (frames == shotFrame) return -1;  // the capture is served on this frame
        PlayableDirector* d = TimelineEvent::instance ? TimelineEvent::instance->director.get() : nullptr;
        if (!d || !d->hasGraph()) return -1;
        const double t = d->time();
        switch (step) {
            case Step::ToLine:
                if (t < 9.6 || !Showing("L00_S03")) return -1;
                oldLine = Showing("L00_S03")->lineText();
                ScreenCapture::Request(shots[0]);
                shotFrame = frames + 2;
                {
                    // The line's text in the Vietnamese table and the camera beat in force
                    // over the line (the latest one by its start at 9.1 s), made a fixed cut.
                    nlohmann::json vi = ReadJson(viFile);
                    vi["L00_S03"] = newLine;
                    WriteText(viFile, vi.dump(1));
                    nlohmann::json level = ReadJson(levelFile);
                    nlohmann::json* inForce = nullptr;
                    for (auto& b : level["script"])
                        if (b.contains("camera") && b["at"].get<double>() <= 9.1 && !b.contains("for") && !b.contains("if"))
                            inForce = &b;
                    if (inForce) {
                        nlohmann::json& b = *inForce;
                        b["camera"] = {0.9, 1.4};
                        b["size"] = 2.3;
                        b["dur"] = 0.0;
                    }
                    WriteText(levelFile, level.dump(1));
                }
                step = Step::Edited;
                before = t;
                return -1;
            case Step::Edited:
                if (!logged("RELOAD: level 0 rebuilt")) {
                    before = t;
                    return -1;
                }
                jump = t - before;  // one frame's step, not a restart or a jump
                step = Step::Settle;  // the new bubble starts typing on the next frame
                return -1;
            case Step::Settle:
                // The new bubble takes its line when it starts, a frame or two after the rebuild.
                // The new bubble takes its line when it starts and types it; the shot waits for
                // its first words.
                if (TextEffct* fx = Showing("L00_S03")) {
                    shownAfter = fx->lineText();
                    if (Text* label = fx->text.get()) typedAfter = label->text;
                }
                if (typedAfter.size() < 12 && ++settleFrames < 60) return -1;
                if (Camera* cam = Camera::main()) {
                    cameraX = cam->transform().localPosition.x;
                    cameraY = cam->transform().localPosition.y;
                    cameraSize = cam->orthographicSize;
                }
                ScreenCapture::Request(shots[1]);
                shotFrame = frames + 2;
                WriteText(levelFile, "{\"index\": 0, \"place\": \"bus_stop\", \"duration\": ");  // cut short
                brokenAt = t;
                step = Step::Reloaded;
                return -1;
            case Step::Reloaded:
                if (!logged("RELOAD: refused")) return -1;
                problem = LevelReload::instance ? LevelReload::instance->shownProblem() : "";
                if (TextEffct* fx = Showing("L00_S03")) stillShown = fx->lineText();
                after = t;
                ScreenCapture::Request(shots[2]);
                shotFrame = frames + 2;
                step = Step::Broken;
                return -1;
            case Step::Broken:
                step = Step::Done;
                return 0;
            case Step::Done:
                return 0;
        }
        return -1;
    });
    const int status = app.Run();
    Log::RemoveListener(listener);
    ASSERT_EQ(status, 0) << "the run did not get through its steps";

    EXPECT_NE(oldLine, newLine);
    EXPECT_EQ(shownAfter, newLine) << "the edited line is on screen after the reload";
    EXPECT_GE(typedAfter.size(), 12u);
    EXPECT_EQ(newLine.rfind(typedAfter, 0), 0u) << "the bubble types the new line: " << typedAfter;
    EXPECT_NEAR(jump, 1.0 / 60.0, 1e-6) << "the director went on from the same timeline time";
    EXPECT_NEAR(cameraX, 0.9, 1e-3);
    EXPECT_NEAR(cameraY, 1.4, 1e-3);
    EXPECT_NEAR(cameraSize, 2.3, 1e-3);
    EXPECT_NE(problem.find("level_00.json"), std::string::npos) << problem;
    EXPECT_EQ(stillShown, newLine) << "the last good content plays on";
    EXPECT_GT(after, brokenAt) << "the level kept playing";
    std::ifstream real(data + "/prefs.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(real), {}), store) << "the real store is never written";

    Shot a, b, c;
    ASSERT_TRUE(a.Load(shots[0]) && b.Load(shots[1]) && c.Load(shots[2]));
    EXPECT_GT(DiffPixels(a, b), 20000) << "the camera moved on screen";
    EXPECT_GT(DiffPixels(b, c), 2000) << "the message is on screen";
}

}  // namespace
}  // namespace kemora
