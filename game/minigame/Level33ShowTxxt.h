// A timed caption of the proposal level's scripted run: shown when the scripted-obstacle count
// reaches `index`.
#pragma once
#include "engine/core/Ref.h"

namespace kemora {

class TexListMiniGame;

struct Level33ShowTxxt {
    int index = 0;
    Ref<TexListMiniGame> texListMiniGame;
};

}  // namespace kemora
