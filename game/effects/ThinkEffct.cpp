// The swelling cycle.
#include "game/effects/ThinkEffct.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/ui/Graphic.h"

namespace kemora {

// Runs an endless swelling cycle for as long as the bubble is enabled: OnEnable starts Cycle and
// keeps its handle, and OnDisable stops it. An empty list starts nothing, as Cycle needs an image
// to pick.
void ThinkEffct::OnEnable() {
    if (images.empty()) return;
    cycle_ = StartCoroutine(Cycle());
}

void ThinkEffct::OnDisable() { StopCoroutine(cycle_); }

Routine ThinkEffct::Cycle() {
    while (true) {
        int pick = Random::Range(0, static_cast<int>(images.size()));
        for (int i = 0; i < static_cast<int>(images.size()); ++i)
            if (Image* im = images[i].get()) im->gameObject().SetActive(i == pick);
        Image* picked = images[pick].get();
        for (int step = 0; step < 500; ++step) {
            // Over 500 steps this adds 0.75, so an image starting at 1 reaches 1.75 after about
            // five seconds.
            if (picked) picked->transform().localScale += glm::vec3(0.0015f);
            co_await Wait(0.01);
            // Fetched again after each wait, because the image may have gone meanwhile. pick is
            // kept across the waits, so the list must not shrink during a cycle.
            picked = images[pick].get();
        }
        if (picked) picked->transform().localScale = glm::vec3(1.0f);
        if (!gameObject().activeInHierarchy()) break;
    }
}

}  // namespace kemora
