// Rect layout: each rectangle is computed from its parent's, up to the canvas.
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace kemora {

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

void RectTransform::CopyLayout(const RectTransform& from) {
    anchorMin = from.anchorMin;
    anchorMax = from.anchorMax;
    pivot = from.pivot;
    anchoredPosition = from.anchoredPosition;
    sizeDelta = from.sizeDelta;
}

Canvas* RectTransform::canvas() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

namespace {
// The layout rectangle before any scale, in canvas units.
LayoutRect Unscaled(const RectTransform& rt);

LayoutRect ParentUnscaled(const RectTransform& rt) {
    const Transform* p = rt.transform().parent();
    if (p && !rt.gameObject().GetComponent<Canvas>())
        if (auto* prt = p->gameObject().GetComponent<RectTransform>()) return Unscaled(*prt);
    if (Canvas* c = rt.canvas()) {
        glm::vec2 s = c->size();
        return {0, 0, s.x, s.y};
    }
    return {0, 0, 1280, 720};
}

LayoutRect Unscaled(const RectTransform& rt) {
    if (Canvas* own = rt.gameObject().GetComponent<Canvas>()) {
        glm::vec2 s = own->size();
        return {0, 0, s.x, s.y};
    }
    LayoutRect parent = ParentUnscaled(rt);
    glm::vec2 amin(parent.x + rt.anchorMin.x * parent.width, parent.y + rt.anchorMin.y * parent.height);
    glm::vec2 amax(parent.x + rt.anchorMax.x * parent.width, parent.y + rt.anchorMax.y * parent.height);
    glm::vec2 size = (amax - amin) + rt.sizeDelta;
    glm::vec2 pivotPos = amin + (amax - amin) * rt.pivot + rt.anchoredPosition;
    return {pivotPos.x - size.x * rt.pivot.x, pivotPos.y - size.y * rt.pivot.y, size.x, size.y};
}
}  // namespace

LayoutRect RectTransform::ParentRect() const {
    const Transform* p = transform().parent();
    if (p && !gameObject().GetComponent<Canvas>())
        if (auto* prt = p->gameObject().GetComponent<RectTransform>()) return prt->CanvasRect();
    return ParentUnscaled(*this);
}

LayoutRect RectTransform::CanvasRect() const {
    LayoutRect r = Unscaled(*this);
    glm::vec2 lo(r.x, r.y), hi(r.x + r.width, r.y + r.height);
    // Each element scales its subtree around its own pivot: apply from this one outwards.
    for (const Transform* t = &transform(); t; t = t->parent()) {
        auto* rt = t->gameObject().GetComponent<RectTransform>();
        if (!rt || t->gameObject().GetComponent<Canvas>()) break;
        LayoutRect u = Unscaled(*rt);
        glm::vec2 pv(u.x + u.width * rt->pivot.x, u.y + u.height * rt->pivot.y);
        glm::vec2 sc(t->localScale.x, t->localScale.y);
        lo = pv + (lo - pv) * sc;
        hi = pv + (hi - pv) * sc;
    }
    return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    LayoutRect r = CanvasRect();
    std::array<glm::vec3, 4> c = {glm::vec3(r.x, r.y, 0), glm::vec3(r.x, r.y + r.height, 0),
                                  glm::vec3(r.x + r.width, r.y + r.height, 0),
                                  glm::vec3(r.x + r.width, r.y, 0)};
    Canvas* cv = canvas();
    if (cv && !cv->isScreenSpace()) {
        // Canvas units are centred on the canvas object's transform.
        glm::vec2 half = cv->size() * 0.5f;
        glm::mat4 m = cv->transform().LocalToWorld();
        for (auto& p : c) p = glm::vec3(m * glm::vec4(p.x - half.x, p.y - half.y, 0, 1));
    }
    return c;
}

}  // namespace kemora
