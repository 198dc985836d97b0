// Hit-testing and dispatch of pointer events to PointerHandler components.
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/platform/RichText.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace kemora {

namespace {

// Draw order within a canvas: depth-first, parents before children, earlier siblings first.
void Collect(Transform& t, std::vector<Graphic*>& out) {
    GameObject& o = t.gameObject();
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) out.push_back(g);
    for (Transform* child : t.children()) {
        if (child->gameObject().GetComponent<Canvas>()) continue;  // nested canvases sort alone
        Collect(*child, out);
    }
}

PointerHandler* HandlerFor(Graphic* g) {
    for (Transform* t = &g->transform(); t; t = t->parent()) {
        for (auto& c : t->gameObject().components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get())) return h;
    }
    return nullptr;
}

bool HitCanvas(const Graphic& g, glm::vec2 screen) {
    auto* rt = g.rectTransform();
    Canvas* cv = rt ? rt->canvas() : nullptr;
    if (!cv) return false;
    if (cv->isScreenSpace()) return rt->CanvasRect().Contains(cv->ScreenToCanvas(screen));
    // World-space canvas: intersect the pointer with the canvas plane.
    Camera* cam = cv->worldCamera ? cv->worldCamera.get() : Camera::main();
    if (!cam) return false;
    auto c = rt->GetWorldCorners();
    glm::vec3 p = cam->ScreenToWorldPoint(screen, c[0].z);
    glm::vec3 lo = glm::min(c[0], c[2]), hi = glm::max(c[0], c[2]);
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

}  // namespace

EventSystem::EventSystem(World& world) : world_(world) {
    hook_ = world_.AddHook(FramePhase::Input, [this] { Process(); });
}

EventSystem::~EventSystem() { world_.RemoveHook(hook_); }

std::vector<Graphic*> EventSystem::RaycastAll(glm::vec2 screen) const { return RaycastAllIn(world_, screen); }

bool EventSystem::HandlerAt(World& world, glm::vec2 screen) {
    auto hits = RaycastAllIn(world, screen);
    return !hits.empty() && HandlerFor(hits.front()) != nullptr;
}

std::vector<Graphic*> EventSystem::RaycastAllIn(World& world_, glm::vec2 screen) {
    std::vector<Canvas*> canvases = world_.FindObjectsOfType<Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<Graphic*> hits;
    for (Canvas* cv : canvases) {
        if (!cv->enabled()) continue;
        std::vector<Graphic*> graphics;
        Collect(cv->transform(), graphics);
        for (Graphic* g : graphics)
            if (g->raycastTarget && HitCanvas(*g, screen)) hits.push_back(g);
    }
    std::reverse(hits.begin(), hits.end());  // topmost first
    return hits;
}

Graphic* EventSystem::Raycast(glm::vec2 screen) const {
    auto hits = RaycastAll(screen);
    return hits.empty() ? nullptr : hits.front();
}

glm::vec2 EventSystem::ScreenCenterOf(const Graphic& g) {
    auto* rt = g.rectTransform();
    Canvas* cv = rt ? rt->canvas() : nullptr;
    if (!rt || !cv) return {0, 0};
    if (cv->isScreenSpace()) return cv->CanvasToScreen(rt->CanvasRect().center());
    Camera* cam = cv->worldCamera ? cv->worldCamera.get() : Camera::main();
    auto c = rt->GetWorldCorners();
    glm::vec3 mid = (c[0] + c[2]) * 0.5f;
    return cam ? glm::vec2(cam->WorldToScreenPoint(mid)) : glm::vec2(0);
}

Selectable* EventSystem::focused() const { return focused_.get(); }

std::vector<Selectable*> EventSystem::Reachable() const {
    std::vector<Selectable*> out;
    for (Selectable* s : world_.FindObjectsOfType<Selectable>()) {
        if (!s || !s->IsInteractable()) continue;
        Graphic* g = s->targetGraphic ? s->targetGraphic.get() : s->gameObject().GetComponent<Graphic>();
        if (!g || !g->rectTransform() || !g->rectTransform()->canvas()) continue;
        if (!g->rectTransform()->canvas()->isScreenSpace()) continue;
        Graphic* top = Raycast(ScreenCenterOf(*g));
        if (!top || HandlerFor(top) != static_cast<PointerHandler*>(s)) continue;
        out.push_back(s);
    }
    auto key = [](Selectable* s) {
        Graphic* g = s->targetGraphic ? s->targetGraphic.get() : s->gameObject().GetComponent<Graphic>();
        glm::vec2 c = ScreenCenterOf(*g);
        return glm::vec2(std::round(c.y / 24.0f), c.x);  // rows of 24 px, then left to right
    };
    std::stable_sort(out.begin(), out.end(), [&](Selectable* a, Selectable* b) {
        glm::vec2 ka = key(a), kb = key(b);
        return ka.x != kb.x ? ka.x < kb.x : ka.y < kb.y;
    });
    return out;
}

std::string EventSystem::SpokenLabel(const Selectable& s) {
    std::string out;
    for (Text* t : s.gameObject().GetComponentsInChildren<Text>(false)) {
        std::string words = SpokenWords(t->PlainText());
        if (words.empty()) continue;
        if (!out.empty()) out += ", ";
        out += words;
    }
    return out;
}

void EventSystem::Focus(Selectable* s) {
    Selectable* was = focused_.get();
    if (was && was != s) was->SetFocusRing(false);
    focused_ = s;
    if (s) s->SetFocusRing(true);
    // Reading aloud: the widget the keys moved to says what it is (at once, over what was said).
    if (s && s != was && onFocusLabel) onFocusLabel(SpokenLabel(*s));
}

void EventSystem::Navigate() {
    InputState& in = world_.input();
    // A pointer hides the ring; the focus stays for the next key.
    if (!in.pointerEvents().empty())
        if (Selectable* f = focused_.get()) f->SetFocusRing(false);
    const bool tab = in.GetKeyDown(Key::Tab);
    const bool back = tab && in.GetKey(Key::Shift);
    glm::vec2 dir{0.0f};
    if (in.GetKeyDown(Key::Left)) dir = {-1, 0};
    if (in.GetKeyDown(Key::Right)) dir = {1, 0};
    if (in.GetKeyDown(Key::Up)) dir = {0, -1};
    if (in.GetKeyDown(Key::Down)) dir = {0, 1};
    const bool press = in.GetKeyDown(Key::Return) || in.GetKeyDown(Key::Space);
    if (!tab && dir == glm::vec2(0.0f) && !press) return;
    if (InputField::focused() && !tab) return;  // typing: keys belong to the field

    std::vector<Selectable*> reach = Reachable();
    Selectable* cur = focused_.get();
    const bool curReachable = cur && std::find(reach.begin(), reach.end(), cur) != reach.end();
    if (press && !tab && dir == glm::vec2(0.0f)) {
        // Enter and Space act only on a ring the player moved in this very screen: once the
        // screen changed (a panel opened, the runner started) they are the game's keys again.
        if (!curReachable || !cur->focusRing() || reach != navSet_) {
            if (cur) cur->SetFocusRing(false);
            return;
        }
        if (dynamic_cast<Slider*>(cur)) return;
        // The key pressed the widget: it is not also the game's Space or Enter this frame.
        in.UseKey(Key::Return);
        in.UseKey(Key::Space);
        cur->OnPointerClick();
        return;
    }
    navSet_ = reach;
    if (reach.empty()) {
        Focus(nullptr);
        return;
    }
    if (!curReachable) {
        // The first key in a screen lands on its default widget (or the first) without moving on.
        Selectable* first = reach.front();
        for (Selectable* s : reach)
            if (s->defaultFocus) {
                first = s;
                break;
            }
        Focus(first);
        return;
    }
    if (!cur->focusRing()) {  // the ring comes back before the keys move it again
        cur->SetFocusRing(true);
        return;
    }
    if (auto* slider = dynamic_cast<Slider*>(cur); slider && dir.y == 0 && dir.x != 0) {
        slider->SetValue(slider->value() + dir.x * (slider->maxValue - slider->minValue) / 20.0f);
        return;
    }
    const size_t at = size_t(std::find(reach.begin(), reach.end(), cur) - reach.begin());
    if (tab) {
        Focus(reach[(at + (back ? reach.size() - 1 : 1)) % reach.size()]);
        return;
    }
    // Arrows: the nearest widget that way, straight lines before diagonals.
    auto centre = [](Selectable* s) {
        Graphic* g = s->targetGraphic ? s->targetGraphic.get() : s->gameObject().GetComponent<Graphic>();
        return ScreenCenterOf(*g);
    };
    const glm::vec2 from = centre(cur);
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* s : reach) {
        if (s == cur) continue;
        const glm::vec2 d = centre(s) - from;
        const float along = glm::dot(d, dir);
        if (along <= 1.0f) continue;
        const float across = std::abs(dir.x != 0 ? d.y : d.x);
        // Within 45 degrees of a side arrow; up and down reach wider (screens are wide).
        if (across > (dir.y != 0 ? 2.0f : 1.0f) * along) continue;
        const float score = along + 2.0f * across;
        if (!best || score < bestScore) {
            best = s;
            bestScore = score;
        }
    }
    // Nothing that way: on along the reading order (down and right forward, up and left back),
    // so every widget is reachable with any one direction.
    if (!best) best = reach[(at + (dir.x + dir.y > 0 ? 1 : reach.size() - 1)) % reach.size()];
    Focus(best);
}

void EventSystem::Process() {
    Navigate();
    InputState& in = world_.input();
    for (const PointerInput& e : in.pointerEvents()) {
        Graphic* top = Raycast(e.position);
        PointerHandler* topHandler = top ? HandlerFor(top) : nullptr;
        // Enter/exit by handler: leaving one widget for another exits the first.
        Graphic* was = hovered_.empty() ? nullptr : hovered_.front().get();
        PointerHandler* wasHandler = was ? HandlerFor(was) : nullptr;
        if (wasHandler != topHandler) {
            if (wasHandler) wasHandler->OnPointerExit();
            if (topHandler) topHandler->OnPointerEnter();
        }
        hovered_.clear();
        if (top) hovered_.push_back(top);

        auto canvasPoint = [&](Graphic* g) {
            auto* rt = g->rectTransform();
            Canvas* cv = rt ? rt->canvas() : nullptr;
            return cv ? cv->ScreenToCanvas(e.position) : e.position;
        };
        switch (e.kind) {
            case PointerInput::Kind::Down:
                pressed_ = top;
                if (topHandler) in.TakePointer();
                if (topHandler) topHandler->OnPointerDown(canvasPoint(top));
                // A press elsewhere takes the focus from a text field.
                if (InputField* f = InputField::focused();
                    f && dynamic_cast<PointerHandler*>(f) != topHandler)
                    f->Deactivate();
                break;
            case PointerInput::Kind::Move:
                if (Graphic* p = pressed_.get(); p && in.GetPointer())
                    if (PointerHandler* h = HandlerFor(p)) h->OnDrag(canvasPoint(p));
                break;
            case PointerInput::Kind::Up: {
                Graphic* p = pressed_.get();
                PointerHandler* pressedHandler = p ? HandlerFor(p) : nullptr;
                if (pressedHandler) pressedHandler->OnPointerUp();
                // Press and release over the same widget is a click.
                if (pressedHandler && pressedHandler == topHandler) pressedHandler->OnPointerClick();
                pressed_ = nullptr;
                break;
            }
        }
    }
}

}  // namespace kemora
