// A name and photo label for one character: fills its text with the display name and its
// image with the photo, through the level's loaders while a level runs and the settings
// panel's direct readers otherwise. Side characters and AlonMan show a photo only.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/progress/Avatar.h"

namespace kemora {

class Text;
class Image;
class SpriteRenderer;

class GetName : public Component {
public:
    Avatar avatars = Avatar::myAvatar;
    Ref<Text> textName;
    Ref<Image> avatar;
    Ref<SpriteRenderer> spt;
    bool isgetGirls = true;
    bool AlonMAN = false;
    bool otherAVT = false;
    std::string savePath;

    void SetNAme();
    bool HaveDataImg();

protected:
    void OnEnable() override;

private:
    void ResolvePath();
    void LoadAvatar(const std::string& path);
    void ClearAvatar();
};

}  // namespace kemora
