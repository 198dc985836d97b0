// Framed camera beats: the reader refuses a shot it cannot frame with a message naming what is
// wrong; the compiler places each shot from where its actors stand at that time; and in a real
// level, the question moment leaves both faces in view above the question card.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/personal/Setting.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/level/LevelTimeline.h"
#include "tests/support/KemoraProcess.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Reads a level with a man and a girl in its cast whose script is `script`.
LevelData Read(const std::string& script, std::vector<ContentIssue>& issues, bool* accepted = nullptr) {
    const std::string path = TempDir("camerashots") + "/level_07.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file. The script is spliced in raw and must bring its own square
    // brackets.
    std::ofstream(path) << R"({"index": 7, "place": "bus_stop", "duration": 30.0,
        "cast": {"man": [-1.0, 0.0], "girl": [1.0, 0.0]}, "script": )"
                        << script << "}";
    LevelData level;
    // A refused file still gives back whatever the loader left in the level, so a caller that goes
    // on to use it should ask for `accepted` or check what it compiles.
    const bool ok = LoadLevelFile(path, level, issues);
    if (accepted) *accepted = ok;
    return level;
}

// Each case puts one beat through the real file loader. The message is a fragment to be found in
// the issue's line, not the whole line, so the wording around it may change freely.
TEST(CameraShots, AShotTheCompilerCannotFrameIsRefusedWithWhatIsWrong) {
    struct Case {
        const char* beat;
        const char* message;  // empty: accepted
    } cases[] = {
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "close"}, "dur": 0})", ""},
        {R"({"at": 1, "camera": {"frame": "girl", "shot": "reaction", "size": 2, "offset": [0, 0.2]}, "dur": 1})", ""},
        {R"({"at": 1, "camera": {"frame": ["girl", "man"], "shot": "establishing"}})", ""},
        {R"({"at": 1, "camera": {"frame": ["Waitress"], "shot": "close"}})", "\"Waitress\", who is not on this level's stage"},
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "dolly"}})", "unknown shot \"dolly\""},
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "close", "size": 0.1}})", "the lens \"size\" 0.1 lies outside"},
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "close", "size": "wide"}})", "\"size\""},
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "over"}})", "an \"over\" shot frames two actors"},
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "two"}})", "a \"two\" shot frames two actors or more"},
        {R"({"at": 1, "camera": {"frame": ["girl", "man"], "shot": "close"}})", "a \"close\" shot frames one actor"},
        {R"({"at": 1, "camera": {"shot": "close"}})", "needs \"frame\""},
        {R"({"at": 1, "camera": {"frame": ["girl"]}})", "shot"},
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "close", "lens": 50}})", "no member \"lens\""},
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "close"}, "size": 2})", "takes its lens inside \"camera\""},
        // The fixed form goes on as before.
        {R"({"at": 1, "camera": [0.5, 1.6], "size": 2.85, "dur": 3})", ""},
    };
    // The beat is the sole entry of its script, which is why a refusal must be reported at
    // script[0].
    for (const Case& c : cases) {
        std::vector<ContentIssue> issues;
        bool accepted = false;
        Read(std::string("[") + c.beat + "]", issues, &accepted);
        if (!*c.message) {
            EXPECT_TRUE(accepted) << c.beat << ": " << (issues.empty() ? "" : issues.front().Line());
            continue;
        }
        EXPECT_FALSE(accepted) << c.beat;
        bool named = false;
        // The words and the place must match in the same issue. Further issues beside it are
        // allowed.
        for (const ContentIssue& i : issues) named |= i.Line().find(c.message) != std::string::npos && i.place == "script[0]";
        EXPECT_TRUE(named) << c.beat << " should say: " << c.message << (issues.empty() ? "" : ", said: " + issues.front().Line());
    }
}

// The camera clip a compiled level's beat at `at` made.
const TimelineClip* CameraClip(const CompiledLevel& c, double at) {
    // The start is compared exactly, which holds because the tests use small whole seconds that a
    // double stores without rounding. The pointer leads into the compiled level's asset, so that
    // level must outlive it.
    for (const auto& t : c.asset->tracks())
        if (t->binding == kLevelCameraName)
            for (const TimelineClip& clip : t->clips)
                if (clip.start == at) return &clip;
    // Null means that no camera clip starts at that very time, and the callers assert on it before
    // reading the clip.
    return nullptr;
}

// The expected x follows from the girl's walk of 4 units in 2 s. At 3 s she is at 1 + 2 * 1 = 3,
// and a glide from 1 s lasting 2 s must aim at that same spot, not at the 1 where she stood when
// it began. The two-shot at 5 s centres between -1 and 5, which is 2, and the offset of 0.5 moves
// 5 to 5.5.
TEST(CameraShots, AShotIsPlacedFromWhereItsActorsStandAtThatTime) {
    // The girl walks from x 1 to x 5 over 2 s to 4 s; the man stays at -1 (the other girls'
    // move is not hers).
    const std::string moves = R"({"at": 2, "move": "girl", "to": [5, 0], "dur": 2},
        {"at": 2, "move": "man", "to": [9, 0], "dur": 1, "for": "mature"})";
    struct Case {
        const char* beat;
        double at;
        float x;  // the camera's x
        float halfViewMax;  // the view's half height is at most this
    } cases[] = {
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "close"}, "dur": 0})", 1, 1.0f, 2.0f},
        {R"({"at": 5, "camera": {"frame": ["girl"], "shot": "close"}, "dur": 0})", 5, 5.0f, 2.0f},
        {R"({"at": 3, "camera": {"frame": ["girl"], "shot": "close"}, "dur": 0})", 3, 3.0f, 2.0f},  // halfway
        {R"({"at": 1, "camera": {"frame": ["girl"], "shot": "close"}, "dur": 2})", 1, 3.0f, 2.0f},  // where the glide ends
        {R"({"at": 5, "camera": {"frame": ["man", "girl"], "shot": "two"}, "dur": 0})", 5, 2.0f, 3.0f},
        {R"({"at": 5, "camera": {"frame": ["girl"], "shot": "close", "size": 1.0, "offset": [0.5, 0]}})", 5, 5.5f, 1.0f},
    };
    for (const Case& c : cases) {
        std::vector<ContentIssue> issues;
        bool accepted = false;
        // The moves stand first in the script even when the beat comes earlier in time, so the
        // shot has to be placed by the times of the beats and not by their order in the array.
        LevelData level = Read("[" + moves + ", " + c.beat + "]", issues, &accepted);
        ASSERT_TRUE(accepted) << c.beat << ": " << (issues.empty() ? "" : issues.front().Line());
        // The man's move is marked for "mature" and must be left out for this player. Were it
        // applied, he would stand at 9 and the two-shot would centre on 7 instead of 2.
        const CompiledLevel compiled = CompileLevel(level, PlayFor{0, 200, nullptr});
        const TimelineClip* clip = CameraClip(compiled, c.at);
        // Position and size may each be absent from a clip, so both are checked before they are
        // read below.
        ASSERT_TRUE(clip && clip->position && clip->size) << c.beat;
        EXPECT_NEAR(clip->position->x, c.x, 1e-3) << c.beat;
        // The size is an upper bound, so the lens may be tuned tighter without touching the test.
        // The small slack absorbs float rounding.
        EXPECT_LE(*clip->size, c.halfViewMax + 1e-4f) << c.beat;
        // Any shot keeps the framed faces inside the view.
        EXPECT_LT(std::abs(clip->position->y - kFaceStanding), *clip->size) << c.beat;
    }
    // An over-the-shoulder shot looks at the first actor, a third in from its own side, with
    // the second on the other side of the view; both ways round.
    for (const char* frame : {R"(["girl", "man"])", R"(["man", "girl"])"}) {
        std::vector<ContentIssue> issues;
        // Acceptance is not asked for here: a refused shot would show as a missing clip at the
        // assertion below.
        LevelData level = Read(std::string(R"([{"at": 1, "camera": {"frame": )") + frame + R"(, "shot": "over"}}])", issues);
        const CompiledLevel compiled = CompileLevel(level);
        const TimelineClip* over = CameraClip(compiled, 1);
        ASSERT_TRUE(over && over->position && over->size) << frame;
        // The clip's size is half the view's height, so half its width at 16:9 is that times 16/9.
        const float halfW = *over->size * 16.0f / 9.0f, x = over->position->x;
        // Whichever name comes first in the frame text is the subject of the shot.
        const bool girlFirst = std::string(frame).find("girl") < std::string(frame).find("man");
        // The cast stands at x 1 and -1, so each value is both an actor's position and the sign of
        // its side.
        const float subject = girlFirst ? 1.0f : -1.0f, shoulder = -subject;
        // With a half width of 2.4 and the girl first, she must be 0.8 right of centre, which puts
        // the camera at x 0.2. With the man first everything is mirrored and the camera is at
        // -0.2.
        EXPECT_NEAR(subject - x, subject * halfW / 3.0f, 1e-3) << frame << ": the subject a third in from its side";
        // Multiplying by the shoulder's sign turns its offset into a distance toward its own side.
        // In the example above the man is 1.2 from the centre: more than 0, so across from the
        // girl, and less than 2.4, so inside the view.
        EXPECT_LT((shoulder - x) * shoulder, halfW) << frame << ": the other one in the view";
        EXPECT_GT((shoulder - x) * shoulder, 0.0f) << frame << ": on the other side";
    }
}

// A level played from the menu to its question in a window of the given size.
class QuestionCardFaces : public ::testing::TestWithParam<glm::ivec2> {
protected:
    // The pointer is static and outlasts the worlds built in the test body, so it is cleared
    // before another test runs.
    void TearDown() override { Setting::instance = nullptr; }
};

// The screen point (pixels, y down) of an actor's face and its radius there.
bool FaceOnScreen(World& w, const std::string& actor, glm::vec2& at, float& r) {
    // Takes the first active object of that name which has an animator and a head bone, and passes
    // over the rest. The outputs are written only when it returns true.
    for (auto& o : w.objects()) {
        if (!o || o->destroyed() || o->name != actor || !o->activeInHierarchy()) continue;
        Animator* a = o->GetComponentInChildren<Animator>(false);
        Camera* cam = Camera::main();
        if (!a || !cam) continue;
        Transform* head = a->skeleton.Get(HumanBone::Head);
        if (!head) continue;
        // The head bone's first child marks the face; a head without children stands in for it.
        Transform* face = head->childCount() > 0 ? head->GetChild(0) : head;
        const glm::vec3 p = face->position();
        at = glm::vec2(cam->WorldToScreenPoint(p));
        // The radius is the pixel distance to a point 0.3 units higher, so it follows the camera's
        // zoom: at 120 pixels per unit it is 36.
        r = std::abs(cam->WorldToScreenPoint(p + glm::vec3(0.0f, 0.3f, 0.0f)).y - at.y);
        return true;
    }
    return false;
}

TEST_P(QuestionCardFaces, BothFacesStayInViewAboveTheCard) {
    const glm::ivec2 window = GetParam();
    // Each level gets a fresh world, and the window size, the girl type and the level are set
    // before any scene loads so that the scenes start from them.
    for (int levelIndex : {0, 3, 12}) {
        TestWorld tw;
        Screen::SetSize(window.x, window.y);
        Options options;
        RegisterScenes(tw.world(), options);
        Prefs::SetInt("GIRL_TYPE", 1);
        KemoraData::SetLevel(levelIndex);
        World& w = tw.world();
        w.LoadSceneNow(kMenuScene);
        tw.Frames(2);
        w.LoadSceneNow(kLevelScene);
        // At most 400 steps of 0.5, or 200 seconds of story. The loop ends early once the question
        // is up and takes clicks, and the assertion after it tells that apart from running out.
        for (int i = 0; i < 400; ++i) {
            UImanager* ui = UImanager::instance.get();
            if (ui && ui->questionUp() && GameManager::instance && GameManager::instance->canClick()) break;
            tw.Step(0.5);
        }
        ASSERT_TRUE(GameManager::instance && GameManager::instance->canClick()) << "level " << levelIndex << ": the question opened";
        RectTransform* card = nullptr;
        for (auto& o : w.objects())
            if (o && !o->destroyed() && o->name == "Card" && o->activeInHierarchy()) card = o->GetComponent<RectTransform>();
        ASSERT_TRUE(card && card->canvas()) << "level " << levelIndex;
        const LayoutRect r = card->CanvasRect();
        // Two opposite corners are converted because the canvas and the screen may run their y
        // axes in different directions. With screen y growing downward, the smaller of the two is
        // the card's top.
        const glm::vec2 a = card->canvas()->CanvasToScreen({r.x, r.y}),
                        b = card->canvas()->CanvasToScreen({r.x + r.width, r.y + r.height});
        const float cardTop = std::min(a.y, b.y);
        for (const char* actor : {"man", "girl"}) {
            glm::vec2 face;
            float radius = 0;
            ASSERT_TRUE(FaceOnScreen(w, actor, face, radius)) << actor;
            // Built before the checks so that a failure shows the face, the card and the camera
            // together.
            const std::string where = "level " + std::to_string(levelIndex) + " " + actor + " face at " +
                                      std::to_string(int(face.x)) + "," + std::to_string(int(face.y)) + ", card top " +
                                      std::to_string(int(cardTop)) + ", camera " +
                                      std::to_string(Camera::main()->transform().position().y) + " size " +
                                      std::to_string(Camera::main()->orthographicSize) + " t " + std::to_string(w.time().time);
            // The whole face must clear the card: a face at y 200 with radius 36 reaches 236,
            // which passes for a card top of 300. Sideways only the face's centre is held inside
            // the window.
            EXPECT_LT(face.y + radius, cardTop) << where;
            EXPECT_GT(face.y - radius, 0.0f) << where;
            EXPECT_GT(face.x, 0.0f) << where;
            EXPECT_LT(face.x, float(window.x)) << where;
        }
    }
}

// The suffix names each run by its window, such as 1280x720. GoogleTest takes only letters, digits
// and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Windows, QuestionCardFaces, ::testing::Values(glm::ivec2(1280, 720), glm::ivec2(844, 390)),
                         [](const auto& info) { return std::to_string(info.param.x) + "x" + std::to_string(info.param.y); });

}  // namespace
}  // namespace kemora
