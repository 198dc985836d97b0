// One mini-game caption written once per girl (g1 dreamy, g2 humorous, g3 mature), or once for
// everybody (isOther): hands out the selected girl's text and can show her text object.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Text;

class TexListMiniGame : public Component {
public:
    Ref<Text> g1, g2, g3;
    bool isOther = false;

    std::string GetTxt() const;
    void SetTxxt();
};

}  // namespace kemora
