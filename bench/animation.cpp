// Animation and IK cost of the busiest level: its nine characters (level 33's cast) posed by
// the story clips every frame, two of them cross-fading and reaching with both hands and the
// gaze. Measures one animation phase plus IK pass of the whole scene.
#include <benchmark/benchmark.h>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/StoryClips.h"
#include "game/story/PlayerIk.h"

using namespace kemora;

namespace {

void BM_AnimateBusiestLevel(benchmark::State& state) {
    Log::SetConsole(false);
    World world;
    const char* cast[] = {"man", "girl", "AlonMan", "CoupleGirl", "CoupleMan", "FatWoman", "Waitress", "MaMa", "PaPa"};
    const auto& states = StoryStateNames();
    std::vector<Animator*> anims;
    GameObject* target = world.CreateObject("target");
    target->transform().localPosition = {0.3f, 1.2f, 0.4f};
    int i = 0;
    for (const char* actor : cast) {
        GameObject* c = BuildCharacter(world, actor, GirlType::dreamy, nullptr);
        c->transform().localPosition = {float(i) - 4.0f, 0, 0};
        auto* a = c->GetComponent<Animator>();
        a->Play(states[size_t(i) % states.size()]);
        if (i < 2) {
            auto* ik = c->GetComponent<PlayerIk>();
            ik->SetLeftHandIK(true, target);
            ik->SetRightHandIK(true, target);
            ik->SetHeadIK(true, target);
        }
        anims.push_back(a);
        ++i;
    }
    world.Step(1.0 / 60.0);
    int frame = 0;
    for (auto _ : state) {
        // Two characters start a cross-fade every half second, as a busy scene does.
        if (++frame % 30 == 0) {
            anims[0]->Play(states[size_t(frame / 30) % states.size()], 0.25f);
            anims[1]->Play(states[size_t(frame / 30 + 3) % states.size()], 0.25f);
        }
        for (Animator* a : anims) a->Evaluate(1.0f / 60.0f);
        for (Animator* a : anims) a->RunIK();
    }
    state.SetLabel("9 characters, 2 with hand and head IK");
}
BENCHMARK(BM_AnimateBusiestLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
