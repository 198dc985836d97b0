// One photo slot on the settings panel: shows the slot's photo when enabled, picks a new one
// (phone gallery or desktop file dialog), saves it as the slot's file and deletes it.
// A picked photo is decoded on a worker thread (capped, never held at full size) while the game
// plays on; a bar under the photo shows how far it is when that takes longer than a frame. The
// slot then gets the decoded photo as an RGBA PNG, written atomically (a failed write, a full
// disk, keeps the old photo). The browser build has no threads: it decodes at once.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "game/progress/Avatar.h"

namespace kemora {

class GameObject;
class Image;
struct PhotoImport;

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
    ~AvatarPicker() override;

    void Laod();
    void ChangeAvatar();
    void DeleteAvatar();
    void LoadMyAvatar(Image* im);

    // Writes the pixels of the image's texture as a PNG at `path` and evicts the path from
    // the cache. Public so the save step can be driven on its own.
    static void SaveAvatarSprite(Image* image, const std::string& path);

    // Whether a picked photo is still being decoded, and how far (0..1).
    bool importing() const;
    float importProgress() const;
    // The bar shown while a photo decodes for longer than a frame (none otherwise).
    GameObject* progressBar() const { return progressBar_.get(); }

protected:
    void OnEnable() override { Laod(); }
    void Update() override;

private:
    void ChangeAvatar_Mobile();
    void ChangeAvatar_PC();
    void OnGalleryPicked(const std::string& path);
    void OnFileChosen(const std::string& path);
    void ResolvePath();
    void LoadAvatar(const std::string& path);
    void ClearAvatar();
    // Starts decoding `path` (on a worker where there are threads); Update delivers the result.
    void StartImport(const std::string& path, bool phone);
    void FinishImport();
    void ShowProgress(float progress);
    void HideProgress();

    std::shared_ptr<PhotoImport> import_;
    Ref<GameObject> progressBar_;
    Ref<Image> progressFill_;
    int importFrames_ = 0;
};

}  // namespace kemora
