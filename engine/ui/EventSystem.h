// Routes pointer input to UI widgets by hit-testing, in the frame's input phase (headless too).
// The topmost raycast target under the pointer gets the event: canvases by sorting order, then
// later siblings above earlier ones. Enter and exit fire when the pointer crosses a rectangle.
#pragma once
#include <glm/glm.hpp>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace kemora {

class World;
class Graphic;
class Canvas;
class PointerHandler;
class Selectable;

class EventSystem {
public:
    explicit EventSystem(World& world);
    ~EventSystem();

    // The topmost raycast-target graphic at a screen point (pixels, origin top-left).
    Graphic* Raycast(glm::vec2 screen) const;
    // Every raycast-target graphic under the point, topmost first.
    std::vector<Graphic*> RaycastAll(glm::vec2 screen) const;
    // The same for any world, without an event system of its own.
    static std::vector<Graphic*> RaycastAllIn(World& world, glm::vec2 screen);
    // Whether the topmost raycast target at the point belongs to a widget that takes pointer
    // events (a button, a slider...).
    static bool HandlerAt(World& world, glm::vec2 screen);
    // The screen position (pixels, origin top-left) of a UI element's centre.
    static glm::vec2 ScreenCenterOf(const Graphic& g);

    // Keyboard and pad navigation: the widget with the focus (none until a key or pad moves it).
    Selectable* focused() const;
    // The widgets keys can reach now: interactable, and on top where they sit (a dialog's scrim
    // hides what is behind it), in reading order.
    std::vector<Selectable*> Reachable() const;
    // What reading aloud says for a widget: the texts shown on it, in order.
    static std::string SpokenLabel(const Selectable& s);
    // Reading aloud: called with the label of each widget the keys move the focus to. The speech
    // service installs it when it attaches to the world (the UI does not know the service).
    static inline std::function<void(const std::string& label)> onFocusLabel;

private:
    void Process();
    void Navigate();
    void Focus(Selectable* s);
    Ref<Selectable> focused_;
    std::vector<Selectable*> navSet_;  // what was reachable at the last move (compared, never used)
    World& world_;
    int hook_;
    std::vector<Ref<Graphic>> hovered_;
    Ref<Graphic> pressed_;
};

}  // namespace kemora
