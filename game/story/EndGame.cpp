// The closing panel's labels and its way home.
#include "game/story/EndGame.h"

#include "engine/core/World.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"
#include "game/story/Memories.h"
#include "game/story/ShowEnding.h"
#include "game/story/StoryConstants.h"
#include "game/story/TimeScaleOwner.h"

namespace kemora {

Ref<EndGame> EndGame::shown;

const char* ShownEnding() {
    EndGame* e = EndGame::shown.get();
    if (!e || !e->isActiveAndEnabled()) return nullptr;
    return EndingName(ClassifyCurrentEnding());
}

void EndGame::OnEnable() {
    shown = this;
    // The closing panel is the end of the story: the finished level is stored now, so Home,
    // quitting the game or waiting for the level's end all leave a finished story behind.
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->indexTimeLinelevel == story::kLastLevel && KemoraData::GetLevel() < story::kFinishedLevel) {
        KemoraData::SetLevel(story::kFinishedLevel);
        Log::Info("EndGame: the story is finished; level " + std::to_string(story::kFinishedLevel) + " stored");
    }
    const int earned = static_cast<int>(ClassifyCurrentEnding());
    if (gm && gm->indexTimeLinelevel == story::kLastLevel)
        Memories::MarkEnding(static_cast<int>(gm->girlType), ClassifyCurrentEnding());
    const Ref<Text>* labels[] = {&alonending_Show, &badending_Show, &goodending_Show, &bestending_Show};
    for (int i = 0; i < 4; ++i)
        if (Text* t = labels[i]->get()) t->gameObject().SetActive(i == earned);
}

// Home from the story's end: whatever pace a runner or the pause left, the menu runs at 1.
void EndGame::OnBackHome() {
    timescale::Reset();
    world().LoadScene(0);
}

}  // namespace kemora
