// Filling the progress card from the store (keys of the selected girl).
#include "game/story/GirlInfoCard.h"

#include <algorithm>

#include "engine/ui/Graphic.h"
#include "game/progress/KemoraData.h"

namespace kemora {

void GirlInfoCard::Load() {
    if (nameText) nameText->text = KemoraData::GetNames();
    if (scoreText) scoreText->text = std::to_string(KemoraData::GetHeadSum());
    int level = std::clamp(KemoraData::GetLevel(), 0, kLevels);
    if (progressText) progressText->text = std::to_string(level) + "/" + std::to_string(kLevels);
}

}  // namespace kemora
