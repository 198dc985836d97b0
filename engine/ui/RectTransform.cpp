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
    portrait = from.portrait;
}

RectLayout RectTransform::Layout(bool tall) const {
    if (tall && portrait) return *portrait;
    return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta};
}

glm::vec2& RectTransform::CurrentAnchoredPosition() {
    if (!portrait) return anchoredPosition;
    const Canvas* c = canvas();
    return c && c->tall() ? portrait->anchoredPosition : anchoredPosition;
}

RectLayout RectTransform::CurrentLayout() const {
    if (!portrait) return Layout(false);
    const Canvas* c = canvas();
    return Layout(c && c->tall());
}

Canvas* RectTransform::canvas() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

namespace {
// The rectangle a canvas's children lay out in: the canvas above the banner's strip.
LayoutRect CanvasSized(const Canvas* c) {
    if (!c) return {0, 0, 1280, 720};
    glm::vec2 s = c->size();
    float bottom = c->reservedBottom();
    return {0, bottom, s.x, s.y - bottom};
}

LayoutRect Place(const RectTransform& rt, const LayoutRect& parent, bool tall) {
    const RectLayout l = rt.Layout(tall);
    glm::vec2 amin(parent.x + l.anchorMin.x * parent.width, parent.y + l.anchorMin.y * parent.height);
    glm::vec2 amax(parent.x + l.anchorMax.x * parent.width, parent.y + l.anchorMax.y * parent.height);
    glm::vec2 size = (amax - amin) + l.sizeDelta;
    glm::vec2 pivotPos = amin + (amax - amin) * l.pivot + l.anchoredPosition;
    return {pivotPos.x - size.x * l.pivot.x, pivotPos.y - size.y * l.pivot.y, size.x, size.y};
}

bool TallCanvas(const Canvas* c) { return c && c->tall(); }

// The chain of rect transforms a layout depends on: this one, then each parent with a rect
// transform, up to (and with) the first that holds a canvas. Every level is looked up once,
// so a layout costs O(depth).
struct Chain {
    static constexpr int kMax = 48;
    const RectTransform* rt[kMax];
    LayoutRect unscaled[kMax];  // the rectangle before any scale, in canvas units
    bool canvas[kMax];          // the level holds a canvas (only the last can)
    int n = 0;
    bool complete = true;       // false: deeper than kMax
    bool tall = false;          // the portrait layouts apply

    explicit Chain(const RectTransform& start) {
        const RectTransform* cur = &start;
        LayoutRect base{0, 0, 1280, 720};
        const Canvas* root = nullptr;
        for (;;) {
            if (n == kMax) {
                complete = false;
                return;
            }
            const Canvas* own = cur->gameObject().GetComponent<Canvas>();
            rt[n] = cur;
            canvas[n] = own != nullptr;
            ++n;
            if (own) {
                root = own;
                base = CanvasSized(own);
                break;
            }
            const Transform* p = cur->transform().parent();
            const RectTransform* prt = p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
            if (!prt) {
                root = p ? p->gameObject().GetComponentInParent<Canvas>() : nullptr;
                base = CanvasSized(root);
                break;
            }
            cur = prt;
        }
        tall = TallCanvas(root);
        for (int i = n - 1; i >= 0; --i) {
            if (canvas[i])
                unscaled[i] = base;
            else
                unscaled[i] = Place(*rt[i], i == n - 1 ? base : unscaled[i + 1], tall);
        }
    }

    // The rectangle of level i with the scales of it and every level above applied, each
    // around its own pivot (from that one outwards).
    LayoutRect Scaled(int i) const {
        const LayoutRect& r = unscaled[i];
        glm::vec2 lo(r.x, r.y), hi(r.x + r.width, r.y + r.height);
        for (int k = i; k < n && !canvas[k]; ++k) {
            const LayoutRect& u = unscaled[k];
            const glm::vec2 piv = rt[k]->Layout(tall).pivot;
            glm::vec2 pv(u.x + u.width * piv.x, u.y + u.height * piv.y);
            const glm::vec3& ls = rt[k]->transform().localScale;
            glm::vec2 sc(ls.x, ls.y);
            lo = pv + (lo - pv) * sc;
            hi = pv + (hi - pv) * sc;
        }
        return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)};
    }
};

// Deeper than the chain holds (never in the game's scenes): the same layout, recursively.
LayoutRect UnscaledDeep(const RectTransform& rt) {
    if (Canvas* own = rt.gameObject().GetComponent<Canvas>()) return CanvasSized(own);
    const bool tall = TallCanvas(rt.canvas());
    const Transform* p = rt.transform().parent();
    if (p)
        if (auto* prt = p->gameObject().GetComponent<RectTransform>()) return Place(rt, UnscaledDeep(*prt), tall);
    return Place(rt, CanvasSized(rt.canvas()), tall);
}

LayoutRect CanvasRectDeep(const RectTransform& self) {
    LayoutRect r = UnscaledDeep(self);
    glm::vec2 lo(r.x, r.y), hi(r.x + r.width, r.y + r.height);
    for (const Transform* t = &self.transform(); t; t = t->parent()) {
        auto* rt = t->gameObject().GetComponent<RectTransform>();
        if (!rt || t->gameObject().GetComponent<Canvas>()) break;
        LayoutRect u = UnscaledDeep(*rt);
        glm::vec2 piv = rt->Layout(TallCanvas(rt->canvas())).pivot;
        glm::vec2 pv(u.x + u.width * piv.x, u.y + u.height * piv.y);
        glm::vec2 sc(t->localScale.x, t->localScale.y);
        lo = pv + (lo - pv) * sc;
        hi = pv + (hi - pv) * sc;
    }
    return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)};
}
}  // namespace

LayoutRect RectTransform::ParentRect() const {
    Chain chain(*this);
    if (!chain.complete) {
        const Transform* p = transform().parent();
        if (p && !gameObject().GetComponent<Canvas>())
            if (auto* prt = p->gameObject().GetComponent<RectTransform>()) return CanvasRectDeep(*prt);
        return CanvasSized(canvas());
    }
    // A parent rect transform (when this level holds no canvas): its scaled rectangle; else
    // the canvas's size.
    if (chain.n > 1) return chain.Scaled(1);
    if (!chain.canvas[0]) {
        const Transform* p = transform().parent();
        return CanvasSized(p ? p->gameObject().GetComponentInParent<Canvas>() : nullptr);
    }
    return CanvasSized(gameObject().GetComponent<Canvas>());
}

LayoutRect RectTransform::CanvasRect() const {
    Chain chain(*this);
    if (!chain.complete) return CanvasRectDeep(*this);
    return chain.Scaled(0);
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
