// HeartSlider: entrance, the overlap test of two layout rectangles, the heart pop; a heart left
// from the previous run falls away as a copy.
#include "game/minigame/HeartSlider.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Graphic.h"
#include "game/story/Services.h"

namespace kemora {

namespace {
// Takes a progress marker through its two looks. Ative arms it: the object goes on, the first look
// shows and a heart still visible is sent falling as a copy. Update then compares the avatar and
// emoji rectangles until they overlap, and isShowHeart keeps HeartPop from starting again until
// the flag is cleared. Both pops scale a look up and down, then switch its animator off after a
// wait.
void Enable(const Ref<Animator>& a, bool on) {
    if (a) a->SetEnabled(on);
}
void Show(const Ref<GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
// A plain copy of a marker look: its layout and its images (enough for a falling heart).
GameObject* CopyLook(World& w, GameObject& src, Transform* parent) {
    GameObject* copy = w.CreateObject(src.name + " (fall)", parent);
    copy->transform().localPosition = src.transform().localPosition;
    copy->transform().localScale = src.transform().localScale;
    if (auto* rt = src.GetComponent<RectTransform>()) copy->AddComponent<RectTransform>()->CopyLayout(*rt);
    if (auto* im = src.GetComponent<Image>()) {
        auto* c = copy->AddComponent<Image>();
        c->sprite = im->sprite;
        c->color = im->color;
    }
    return copy;
}
}  // namespace

void HeartSlider::Ative() {
    gameObject().SetActive(true);
    isShowHeart = false;
    Enable(amin, true);
    Enable(aminHead, false);
    Show(tucOb, true);
    // Has to come before tymOb is hidden below, or the old heart would read as inactive and no
    // copy would fall.
    if (tymOb && tymOb->activeInHierarchy()) {
        GameObject* copy = CopyLook(world(), *tymOb, &transform());
        copy->AddComponent<Rigidbody2D>();
        world().Destroy(copy, 5.0);
    }
    Show(tymOb, false);
    StartCoroutine(EntrancePop());
}

Routine HeartSlider::EntrancePop() {
    for (int i = 0; i < 20; ++i) {
        // Ten steps up and ten down cancel out: a scale of 1 grows to 1.5 and returns to 1. The
        // steps are relative, so the size is restored once all 20 have run.
        float d = i < 10 ? 0.05f : -0.05f;
        if (tucOb) tucOb->transform().localScale += glm::vec3(d);
        co_await Wait(0.01);
    }
    co_await Wait(3.0);
    Enable(amin, false);
}

void HeartSlider::Update() {
    if (isShowHeart || !avatar || !emoji || !IsOverlapping(*avatar, *emoji)) return;
    isShowHeart = true;
    Services::PlaySFXUI("GET_HEAD");
    StartCoroutine(HeartPop());
}

Routine HeartSlider::HeartPop() {
    Show(tucOb, false);
    Show(tymOb, true);
    Enable(aminHead, true);
    for (int i = 0; i < 20; ++i) {
        float d = i < 10 ? 0.05f : -0.05f;
        if (tymOb) tymOb->transform().localScale += glm::vec3(d);
        co_await Wait(0.01);
    }
    co_await Wait(10.0);
    Enable(aminHead, false);
}

LayoutRect HeartSlider::GetWorldRect(const RectTransform& rt) {
    auto c = rt.GetWorldCorners();  // bottom-left, top-left, top-right, bottom-right
    // Opposite corners give the size of an upright rectangle: (1, 2) and (4, 3) make x 1, y 2,
    // width 3, height 1.
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

bool HeartSlider::IsOverlapping(const RectTransform& a, const RectTransform& b) {
    LayoutRect A = GetWorldRect(a), B = GetWorldRect(b);
    // The comparisons are strict, so rectangles that just share an edge don't overlap: with A from
    // 0 to 2 and B starting at 2, the test 2 < 2 fails.
    return B.x + B.width > A.x && B.x < A.x + A.width && B.y + B.height > A.y && B.y < A.y + A.height;
}

void HeartSlider::OnCollisionEnter2D(const Collision2D& c) { Log::Info("cham vao" + c.ToString()); }

}  // namespace kemora
