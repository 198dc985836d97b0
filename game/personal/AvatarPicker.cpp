// Picking, saving, showing and deleting one slot's photo. Phone picks are capped at 1024 px
// and stored as RGBA PNG; desktop picks are copied byte for byte under the slot's file name.
#include "game/personal/AvatarPicker.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/DataDir.h"
#include "engine/core/PersistentStorage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/services/FileDialog.h"
#include "engine/services/GalleryPicker.h"
#include "engine/services/ImageCodec.h"
#include "engine/ui/Graphic.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/AvatarSlots.h"
#include "game/progress/MainSetup.h"
#include "game/progress/OwnedSprite.h"

namespace kemora {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Hides a placeholder's image, when it carries one.
void HidePlaceholder(const Ref<GameObject>& bg) {
    if (!bg) return;
    if (Image* im = bg->GetComponent<Image>()) im->SetEnabled(false);
}

// Writes bytes next to the target and renames over it, so a failed write never leaves a
// torn slot file behind.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            Log::Error("Cannot write " + tmp);
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            Log::Error("Cannot write " + tmp);
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        Log::Error("Cannot replace " + path + ": " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    PersistentStorage::Flush();
    return true;
}

}  // namespace

void AvatarPicker::ResolvePath() { savePath = AvatarSlots::SavePath(avatarType, savePath); }

void AvatarPicker::Laod() {
    ResolvePath();
    if (!Exists(savePath)) return;  // the scene's placeholder look stays
    LoadAvatar(savePath);
    if (avatarImage) avatarImage->SetEnabled(true);
}

void AvatarPicker::LoadAvatar(const std::string& path) {
    ClearAvatar();
    Sprite* sprite = AvatarCache::Get(path);
    if (!sprite) return;
    if (avatarImage) {
        if (avatarImage->sprite.get() != sprite) avatarImage->SetSprite(sprite);
        avatarImage->SetEnabled(true);
    }
    HidePlaceholder(avatarBg);
    HidePlaceholder(avatarBg1);
}

void AvatarPicker::ClearAvatar() {
    runtimeSprite.reset();
    runtimeTexture.reset();
    if (avatarImage) avatarImage->SetSprite(nullptr);
}

void AvatarPicker::ChangeAvatar() {
    // A picker that was never enabled has not resolved its path yet.
    ResolvePath();
    if (MainSetup::IsPhoneBuild()) {
        ChangeAvatar_Mobile();
        Log::Info("ChangeAvatar_Mobile");
    } else {
        ChangeAvatar_PC();
    }
}

void AvatarPicker::ChangeAvatar_Mobile() {
    Ref<AvatarPicker> self = this;  // the picker may be gone when the gallery answers
    GalleryPicker::GetImageFromGallery(
        [self](const std::string& path) {
            if (AvatarPicker* p = self.get()) p->OnGalleryPicked(path);
        },
        "", "image/*");
}

void AvatarPicker::OnGalleryPicked(const std::string& path) {
    Log::Info("Gallery path = " + path);
    if (path.empty()) {
        Log::Error("User canceled or permission denied");
        return;
    }
    // The PNG the slot stores is encoded while the photo is decoded.
    std::shared_ptr<Texture2D> texture = GalleryPicker::LoadImageAtPath(path, kGalleryMaxSize, true);
    if (!texture) {
        Log::Error("Failed to load image from gallery");
        return;
    }
    runtimeSprite.reset();
    runtimeTexture = texture;
    runtimeSprite = Sprite::Create(texture,
                                   {0, 0, static_cast<float>(texture->width()),
                                    static_cast<float>(texture->height())},
                                   {0.5f, 0.5f});
    if (avatarImage) {
        avatarImage->SetSprite(runtimeSprite.get());
        avatarImage->SetEnabled(true);
    }
    SaveAvatarSprite(avatarImage.get(), savePath);
}

void AvatarPicker::SaveAvatarSprite(Image* image, const std::string& path) {
    if (!image || !image->sprite) return;
    Texture2D* texture = image->sprite->texture();
    if (!texture) return;
    // Textures keep their pixels on the processor side, so the whole texture is encoded as is,
    // unless the loader already encoded these very pixels.
    std::vector<std::uint8_t> png = texture->TakePng();
    if (png.empty()) png = ImageCodec::EncodePng(texture->pixels(), texture->width(), texture->height());
    if (png.empty()) return;  // the encoder logged why
    if (!WriteFileReplacing(path, png)) return;
    AvatarCache::Remove(path);
}

void AvatarPicker::ChangeAvatar_PC() {
    FileDialogOptions options;
    options.title = "Select Avatar";
    options.filters.push_back({"Image Files", {"png", "jpg", "jpeg"}});
    Ref<AvatarPicker> self = this;
    FileDialog::Shared().OpenFile(options, [self](std::optional<std::string> chosen) {
        if (!chosen || chosen->empty()) return;
        if (AvatarPicker* p = self.get()) p->OnFileChosen(*chosen);
    });
}

void AvatarPicker::OnFileChosen(const std::string& path) {
    std::error_code ec;
    if (fs::exists(savePath, ec) && fs::equivalent(path, savePath, ec)) {
        // The slot's own file was chosen: nothing to copy.
    } else {
        fs::copy_file(path, savePath, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            Log::Error("Cannot copy " + path + " to " + savePath + ": " + ec.message());
            return;
        }
    }
    AvatarCache::Remove(savePath);
    LoadAvatar(savePath);
}

void AvatarPicker::DeleteAvatar() {
    // The resets reach pickers on pages that were never opened; their path is resolved here
    // so their photo is deleted too.
    ResolvePath();
    ClearAvatar();
    std::error_code ec;
    if (Exists(savePath) && !fs::remove(savePath, ec) && ec)
        Log::Error("Cannot delete " + savePath + ": " + ec.message());
    AvatarCache::Remove(savePath);
    if (avatarImage) avatarImage->SetEnabled(false);
}

void AvatarPicker::LoadMyAvatar(Image* im) {
    if (!im) return;
    if (auto sprite = OwnedSprite::DecodeFile(DataDir::File("myAvatar.png")))
        OwnedSprite::Give(im, std::move(sprite));
}

}  // namespace kemora
