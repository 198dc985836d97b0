// The closing panel's labels and its way home.
#include "game/story/EndGame.h"

#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "game/story/ShowEnding.h"

namespace kemora {

Ref<EndGame> EndGame::shown;

const char* ShownEnding() {
    EndGame* e = EndGame::shown.get();
    if (!e || !e->isActiveAndEnabled()) return nullptr;
    return EndingName(ClassifyCurrentEnding());
}

void EndGame::OnEnable() {
    shown = this;
    const int earned = static_cast<int>(ClassifyCurrentEnding());
    const Ref<Text>* labels[] = {&alonending_Show, &badending_Show, &goodending_Show, &bestending_Show};
    for (int i = 0; i < 4; ++i)
        if (Text* t = labels[i]->get()) t->gameObject().SetActive(i == earned);
}

void EndGame::OnBackHome() { world().LoadScene(0); }

}  // namespace kemora
