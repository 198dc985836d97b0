// TexListMiniGame: the caption for the selected girl (GameManager's girlType).
#include "game/minigame/TexListMiniGame.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "game/story/GameManager.h"

namespace kemora {

namespace {
// Picks one of three text objects by the selected girl: GetTxt reads its words and SetTxxt makes
// it visible. Both use this index, which is 0, and so g1, without a GameManager.
int Girl() { return GameManager::instance ? static_cast<int>(GameManager::instance->girlType) : 0; }
std::string TextOf(const Ref<Text>& t) { return t ? t->text : std::string(); }
void Show(const Ref<Text>& t, bool on) {
    if (t) t->gameObject().SetActive(on);
}
}  // namespace

std::string TexListMiniGame::GetTxt() const {
    if (isOther) return TextOf(g1);
    switch (Girl()) {
        case 0: return TextOf(g1);
        case 1: return TextOf(g2);
        case 2: return TextOf(g3);
        default: return "";
    }
}

void TexListMiniGame::SetTxxt() {
    gameObject().SetActive(true);
    if (isOther) {
        Show(g1, true);
        return;
    }
    int g = Girl();
    // An index outside 0 to 2 leaves the three texts as they were, while GetTxt returns an empty
    // string.
    if (g < 0 || g > 2) return;
    Show(g1, g == 0);
    Show(g2, g == 1);
    Show(g3, g == 2);
}

}  // namespace kemora
