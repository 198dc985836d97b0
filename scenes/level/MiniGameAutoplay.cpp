// MiniGameAutoplay: jump timing from the runner's jump arc and the obstacle's size and speed.
#include "scenes/level/MiniGameAutoplay.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "game/minigame/DinoController.h"
#include "game/minigame/MiniGameManager.h"
#include "game/minigame/ObstacleSpawner.h"
#include "game/progress/MainSetup.h"
#include "game/story/UImanager.h"

namespace kemora {

// Matches the exact lower-case names; for any other name `out` keeps its value.
bool MiniGameAutoplay::Parse(const std::string& name, Style& out) {
    if (name == "jump") out = Style::Jump;
    else if (name == "skip") out = Style::Skip;
    else return false;
    return true;
}

namespace {
struct Extent {
    float left, right, top;
};
// Gives the collider's world-space bounds from position and scale, leaving rotation out. It fails,
// with `e` untouched, when the box is missing or disabled.
bool ExtentOf(GameObject& o, Extent& e) {
    auto* box = o.GetComponent<BoxCollider2D>();
    if (!box || !box->enabled()) return false;
    glm::vec3 p = o.transform().position();
    glm::vec3 s = o.transform().lossyScale();
    glm::vec2 c = glm::vec2(p.x, p.y) + box->offset * glm::vec2(s);
    // A mirrored object has a negative scale: `abs` keeps left below right, while the offset above
    // keeps its sign and flips with the object.
    glm::vec2 half = box->size * glm::abs(glm::vec2(s)) * 0.5f;
    e = {c.x - half.x, c.x + half.x, c.y + half.y};
    return true;
}
}  // namespace

// Releases earlier input first, then updates the counters, then handles either the game-over panel
// or the next jump. It returns false only when no mini-game is active, so true also covers steps
// that merely wait.
bool MiniGameAutoplay::Step(World& world) {
    // Space stays down from one step to the next. The step then goes on, so it may press again at
    // once.
    if (keyHeld_) {
        world.input().ReleaseKey(Key::Space);
        keyHeld_ = false;
    }
    // The release uses the stored press point, so both land on the same button even if the layout
    // moved in between.
    if (releasePending_) {
        world.input().PointerUp({rx_, ry_});
        releasePending_ = false;
        return true;
    }
    MiniGameManager* m = MiniGameManager::instance.get();
    // Only a higher score counts as progress. A replay that drops the score just lowers the
    // baseline stored below.
    if (m && (m->score > lastScore_ || m->wins() != lastWins_)) ++progress_;
    if (m) {
        lastScore_ = m->score;
        lastWins_ = m->wins();
    }
    if (!m || !m->gameObject().activeInHierarchy()) {
        // The next runner starts afresh: the skip style lets it die once more.
        skipPressedAt_ = -1;
        skipDone_ = false;
        // The totals run on across mini-games, so comparing them with `reported_` logs each ending
        // once and stays silent if nothing was pressed.
        if (jumps_ + replays_ + skips_ > reported_) {
            Log::Info("AUTOPLAY runner: mini-game over; " + std::to_string(jumps_) + " jumps, " +
                      std::to_string(replays_) + " replays, " + std::to_string(skips_) + " skips so far");
            reported_ = jumps_ + replays_ + skips_;
        }
        return false;
    }
    double now = world.time().time;
    // A press alone does not show that the skip worked; play resuming or the win count changing
    // since the press does.
    if (skipPressedAt_ >= 0 && (m->playing || m->wins() != winsAtSkip_)) {
        // The skip was taken: the advert paid (phones) or the hearts were paid (desktop).
        Log::Info("AUTOPLAY runner: skip taken at " + std::to_string(m->score) + "/" + std::to_string(m->pointMax));
        skipPressedAt_ = -1;
        skipDone_ = true;
        ++progress_;
    }

    // Game over: replay, or the skip button (desktop pays hearts, phones watch an advert).
    if (m->gameOverPanel && m->gameOverPanel->activeInHierarchy() && !m->playing) {
        // Leaves at least 0.8 seconds of world time between button presses.
        if (now - lastButton_ < 0.8) return true;
        // A skip pressed but not taken (no advert ready, too few hearts) gives way to replay.
        if (skipPressedAt_ >= 0 && world.time().realtime - skipPressedAt_ < kSkipPatience) return true;
        if (skipPressedAt_ >= 0) {
            Log::Info("AUTOPLAY runner: skip not taken; replay");
            skipPressedAt_ = -1;
            skipDone_ = true;
        }
        GameObject* button = nullptr;
        if (style_ == Style::Skip && !skipDone_ && UImanager::instance) {
            UImanager* ui = UImanager::instance.get();
            GameObject* b = MainSetup::IsPhoneBuild() ? ui->skipBtnADS.get() : ui->skipBtn.get();
            // A hidden skip button leaves `button` null, so the replay button below is used
            // instead.
            if (b && b->activeInHierarchy()) button = b;
        }
        if (!button)
            if (Transform* t = m->gameOverPanel->transform().Find("Replay")) button = &t->gameObject();
        Graphic* g = button ? button->GetComponent<Graphic>() : nullptr;
        if (!g) return true;
        glm::vec2 p = EventSystem::ScreenCenterOf(*g);
        world.input().PointerMove(p);
        world.input().PointerDown(p);
        releasePending_ = true;
        rx_ = p.x;
        ry_ = p.y;
        lastButton_ = now;
        // Decided by the button found, not by the style, so a skip run that falls back to Replay
        // counts as a replay.
        bool skip = button->name != "Replay";
        (skip ? skips_ : replays_)++;
        if (skip) {
            skipPressedAt_ = world.time().realtime;
            winsAtSkip_ = m->wins();
        }
        Log::Info(std::string("AUTOPLAY runner: game over at ") + std::to_string(m->score) + "/" +
                  std::to_string(m->pointMax) + ", " + (skip ? "skip" : "replay"));
        return true;
    }

    DinoController* dino = m->dino.get();
    ObstacleSpawner* spawner = m->spawner.get();
    if (!m->playing || !dino || !dino->enabled() || !dino->isGrounded || !spawner) return true;
    if (style_ == Style::Skip && !skipDone_) return true;  // let the runner die, then skip
    Extent me;
    if (!ExtentOf(dino->gameObject(), me)) return true;
    Rigidbody2D* rb = dino->rb.get();
    float g = 9.81f * (rb ? rb->gravityScale : 1.0f);
    if (Physics2D* p = Physics2D::Find(world)) g = -p->gravity().y * (rb ? rb->gravityScale : 1.0f);
    // Treats `jumpForce` as an impulse: a force of 10 on a mass of 2 gives a take-off speed of 5.
    float v0 = dino->jumpForce / (rb && rb->mass > 0 ? rb->mass : 1.0f);
    float speed = spawner->obstacleSpeed;
    // Both values are divisors below.
    if (g <= 0 || speed <= 0) return true;
    // The nearest obstacle whose far edge is still ahead of the runner's back.
    GameObject* next = nullptr;
    Extent ne{};
    for (auto& ref : spawner->activeObstacles) {
        GameObject* o = ref.get();
        Extent e;
        if (!o || !ExtentOf(*o, e) || e.right < me.left) continue;
        if (!next || e.left < ne.left) {
            next = o;
            ne = e;
        }
    }
    if (!next) return true;
    // Without a ground check, the feet are taken to be one unit below the top of the collider.
    float ground = dino->groundCheck ? dino->groundCheck->transform().position().y : me.top - 1.0f;
    float h = ne.top - ground + 0.05f;
    // Solves v0·t - g·t²/2 = h for the times the feet pass the obstacle's top. With v0 10, g 20
    // and h 1.6, `disc` is 36, so the runner is high enough from 0.2 to 0.8 seconds.
    float disc = v0 * v0 - 2 * g * h;
    if (disc <= 0) return true;  // too tall to clear
    float t1 = (v0 - std::sqrt(disc)) / g, t2 = (v0 + std::sqrt(disc)) / g;
    // Time during which the two boxes overlap horizontally: widths of 1 and 1 at speed 5 take 0.4
    // seconds. Of the 0.6 seconds in the air above, 0.2 are spare, and half of that, 0.1, is the
    // slack on each side.
    float cross = (me.right - me.left + ne.right - ne.left) / speed;
    float slack = ((t2 - t1) - cross) * 0.5f;
    float gap = ne.left - me.right;
    // Jumps once the gap is short enough to centre the crossing in the arc: 5 × (0.2 + 0.1) = 1.5
    // units in that example. Negative slack counts as zero, so the jump then waits until the
    // obstacle is `t1` away.
    if (gap <= speed * (t1 + std::max(slack, 0.0f))) {
        world.input().PressKey(Key::Space);
        keyHeld_ = true;
        ++jumps_;
    }
    return true;
}

}  // namespace kemora
