// A headless world for tests: a temporary data folder, exact time steps, injected input and
// captured log lines. Drive it as a player would: click a widget, press a key, wait.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace kemora {

class Graphic;
class EventSystem;

class TestWorld {
public:
    // Fresh world, fresh temporary data folder, empty preference store (no file yet),
    // localization from the shipped content, random seeded with 1.
    TestWorld();
    ~TestWorld();

    World& world() { return *world_; }
    EventSystem& events() { return *eventSystem_; }
    const std::string& dataDir() const { return dataDir_; }

    // Steps whole frames of 1/60 s (or the given step) until `seconds` of real time passed.
    void Step(double seconds, double frame = 1.0 / 60.0);
    void Frames(int count, double frame = 1.0 / 60.0);

    void PressKey(Key key);
    // A press and a release at a screen point, over one frame each.
    void ClickAt(glm::vec2 screen);
    // Clicks the centre of a widget.
    void Click(const Graphic& g);

    // Log lines captured since the world was made.
    const std::vector<std::string>& lines() const { return lines_; }
    bool Logged(const std::string& line) const;
    int CountLogged(const std::string& line) const;
    bool LoggedContaining(const std::string& part) const;
    void ClearLog() { lines_.clear(); }

private:
    std::unique_ptr<World> world_;
    std::unique_ptr<EventSystem> eventSystem_;
    std::string dataDir_;
    std::vector<std::string> lines_;
    int listener_;
};

}  // namespace kemora
