// Test world set-up and teardown; each test gets its own data folder under /tmp.
#include "tests/support/TestWorld.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace kemora {

// Points the process-wide services at a fresh folder and known settings before the world is built,
// then drives that world by injecting input and stepping frames. Log lines reach lines_ through a
// listener that captures this object, so it is removed before the members go. Because these
// services are shared, two of these should not be alive at once.
TestWorld::TestWorld() {
    // A writable array, since mkdtemp replaces the Xs in place.
    char tmpl[] = "/tmp/kemora-test-XXXXXX";
    dataDir_ = mkdtemp(tmpl);
    DataDir::Override(dataDir_);
    Prefs::Open(DataDir::File("prefs.json"));
    Localization::Load(ContentDir::File("loc"));
    Random::Seed(1);
    Screen::SetSize(1280, 720);
    Text::readingScale = 1.0f;  // the normal text size, whatever a test before set
    Log::SetConsole(false);
    listener_ = Log::AddListener([this](LogLevel, const std::string& line) { lines_.push_back(line); });
    world_ = std::make_unique<World>();
    eventSystem_ = std::make_unique<EventSystem>(*world_);
}

TestWorld::~TestWorld() {
    // The event system was built on a reference to the world, so it goes first.
    eventSystem_.reset();
    world_.reset();
    Log::RemoveListener(listener_);
    Prefs::Close();
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void TestWorld::Step(double seconds, double frame) {
    // The small allowance stops rounding in the summed frames from adding an extra one. Part
    // frames round up: 0.02 s at 1/60 runs two.
    double target = world_->time().realtime + seconds - 1e-9;
    while (world_->time().realtime < target) world_->Step(frame);
}

void TestWorld::Frames(int count, double frame) {
    for (int i = 0; i < count; ++i) world_->Step(frame);
}

void TestWorld::PressKey(Key key) {
    world_->input().PressKey(key);
    world_->Step(1.0 / 60.0);
    // No frame follows the release; the caller's next step is the first with the key up.
    world_->input().ReleaseKey(key);
}

void TestWorld::ClickAt(glm::vec2 p) {
    world_->input().PointerMove(p);
    world_->input().PointerDown(p);
    // Press and release need separate frames, so the world runs once with the pointer held.
    world_->Step(1.0 / 60.0);
    world_->input().PointerUp(p);
    world_->Step(1.0 / 60.0);
}

void TestWorld::Click(const Graphic& g) { ClickAt(EventSystem::ScreenCenterOf(g)); }

bool TestWorld::Logged(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

int TestWorld::CountLogged(const std::string& line) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

bool TestWorld::LoggedContaining(const std::string& part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace kemora
