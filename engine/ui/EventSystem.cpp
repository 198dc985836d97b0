// Hit-testing and dispatch of pointer events to PointerHandler components.
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/World.h"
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

void EventSystem::Process() {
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
