// One photo slot on the settings panel: shows the slot's photo when enabled, picks a new one
// (phone gallery or desktop file dialog), saves it as the slot's file and deletes it.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "game/progress/Avatar.h"

namespace kemora {

class GameObject;
class Image;

class AvatarPicker : public Component {
public:
    Ref<Image> avatarImage;
    Ref<GameObject> avatarBg;   // optional placeholders, hidden once a photo shows
    Ref<GameObject> avatarBg1;
    std::string savePath;       // set by Laod from avatarType; the scene's value for other slots
    Avatar avatarType = Avatar::myAvatar;
    // The texture and sprite this picker made itself from a gallery image.
    std::shared_ptr<Texture2D> runtimeTexture;
    std::unique_ptr<Sprite> runtimeSprite;

    static constexpr int kGalleryMaxSize = 1024;

    void Laod();
    void ChangeAvatar();
    void DeleteAvatar();
    void LoadMyAvatar(Image* im);

    // Writes the pixels of the image's texture as a PNG at `path` and evicts the path from
    // the cache. Public so the save step can be driven on its own.
    static void SaveAvatarSprite(Image* image, const std::string& path);

protected:
    void OnEnable() override { Laod(); }

private:
    void ChangeAvatar_Mobile();
    void ChangeAvatar_PC();
    void OnGalleryPicked(const std::string& path);
    void OnFileChosen(const std::string& path);
    void ResolvePath();
    void LoadAvatar(const std::string& path);
    void ClearAvatar();
};

}  // namespace kemora
