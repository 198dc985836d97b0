// Picking, saving, showing and deleting one slot's photo. Picks on both paths are decoded off
// the main thread, capped (1024 px, or the driver's largest texture) and stored as RGBA PNG
// through the atomic writer; a picked file is never copied, so a 500 MB file costs nothing in
// the data folder and a slot file is decoded quickly at every later start.
#include "game/personal/AvatarPicker.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "engine/core/AtomicFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/services/FileDialog.h"
#include "engine/services/GalleryPicker.h"
#include "engine/services/ImageCodec.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/AvatarSlots.h"
#include "game/progress/MainSetup.h"
#include "game/progress/OwnedSprite.h"
#include "game/personal/Setting.h"

namespace kemora {

namespace fs = std::filesystem;

// One picked photo being decoded: the worker fills `bitmap` (and the PNG the slot stores) and
// raises `done`; the picker's Update takes them on the main thread. Dropping the import cancels
// the decode and waits for the worker, which stops within a few rows.
struct PhotoImport {
    std::string path;
    bool phone = false;
    int maxSize = 0;
    DecodeControl control;
    std::atomic<bool> done{false};
    std::optional<Bitmap> bitmap;
    std::vector<std::uint8_t> png;
#ifndef __EMSCRIPTEN__
    std::thread worker;
#endif

    void Run() {
        bitmap = ImageCodec::DecodeFile(path, maxSize, &png, &control);
        done.store(true, std::memory_order_release);
    }
    ~PhotoImport() {
        control.cancel.store(true);
#ifndef __EMSCRIPTEN__
        if (worker.joinable()) worker.join();
#endif
    }
};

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

// Replaces the slot file through the atomic writer: the old photo stays whole when the write
// fails (a full disk), and a link planted at the temporary's name is never followed.
bool WriteSlotFile(const std::string& path, const std::vector<std::uint8_t>& png) {
    std::string why;
    if (!WriteFileAtomically(path, std::string(png.begin(), png.end()), why)) {
        Log::Error("Cannot save the photo to " + path + ": " + why + "; the old photo is kept");
        return false;
    }
    return true;
}

// A pick that gave no photo tells the player why on the settings page, in their language (a
// cancelled one says nothing): a format this build or browser cannot open (a HEIC in a browser
// without a HEVC decoder), a photo too large to open, or a file that is not a photo.
void TellRefused(const DecodeControl& control) {
    std::string text;
    switch (control.refusal) {
        case DecodeRefusal::None: return;
        case DecodeRefusal::Unsupported: {
            text = Localization::Get("UI_PhotoNotSupported");
            const std::string format = control.format == ImageFormat::Heif ? "HEIC/HEIF" : ImageCodec::FormatName(control.format);
            if (size_t at = text.find("{format}"); at != std::string::npos) text.replace(at, 8, format);
            break;
        }
        case DecodeRefusal::TooLarge: text = Localization::Get("UI_PhotoTooLarge"); break;
        case DecodeRefusal::Unreadable: text = Localization::Get("UI_PhotoUnreadable"); break;
    }
    Log::Info("PHOTO: the player is told: " + text);
    if (Setting* setting = Setting::instance.get()) setting->ShowNotice(text);
}

}  // namespace

AvatarPicker::~AvatarPicker() = default;

bool AvatarPicker::importing() const { return import_ != nullptr; }

float AvatarPicker::importProgress() const {
    return import_ ? import_->control.progress.load(std::memory_order_relaxed) : 0.0f;
}

void AvatarPicker::StartImport(const std::string& path, bool phone) {
    HideProgress();
    import_.reset();  // a pick still decoding gives way to the new one
    auto job = std::make_shared<PhotoImport>();
    job->path = path;
    job->phone = phone;
    job->maxSize = phone ? std::min(kGalleryMaxSize, ImageCodec::DisplayMaxSize()) : ImageCodec::DisplayMaxSize();
    import_ = job;
    importFrames_ = 0;
#ifdef __EMSCRIPTEN__
    job->Run();
    FinishImport();
#else
    PhotoImport* raw = job.get();
    job->worker = std::thread([raw] { raw->Run(); });
#endif
}

void AvatarPicker::Update() {
    if (!import_) return;
    if (import_->done.load(std::memory_order_acquire)) {
        FinishImport();
        return;
    }
    // Still decoding after a whole frame: the player sees how far it is.
    if (++importFrames_ >= 2) ShowProgress(importProgress());
}

void AvatarPicker::FinishImport() {
    std::shared_ptr<PhotoImport> job = std::move(import_);
    import_.reset();
    HideProgress();
    if (!job) return;
#ifndef __EMSCRIPTEN__
    if (job->worker.joinable()) job->worker.join();
#endif
    if (job->phone) {
        if (!job->bitmap) {
            Log::Error("Failed to load image from gallery");
            TellRefused(job->control);
            return;
        }
        auto texture = std::make_shared<Texture2D>(2, 2);
        texture->SetPixels(job->bitmap->width, job->bitmap->height, std::move(job->bitmap->rgba));
        texture->KeepPng(std::move(job->png));
        texture->name = fs::path(job->path).filename().string();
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
        return;
    }
    if (!job->bitmap) {
        Log::Error("Cannot use " + job->path + " as a photo; the slot keeps its photo");
        TellRefused(job->control);
        return;
    }
    std::vector<std::uint8_t> png = std::move(job->png);
    if (png.empty()) png = ImageCodec::EncodePng(job->bitmap->rgba, job->bitmap->width, job->bitmap->height);
    if (png.empty()) return;  // the encoder logged why
    if (!WriteSlotFile(savePath, png)) return;
    AvatarCache::Remove(savePath);
    LoadAvatar(savePath);
}

void AvatarPicker::ShowProgress(float progress) {
    if (!progressBar_) {
        GameObject* host = avatarImage ? &avatarImage->gameObject() : &gameObject();
        GameObject* bar = world().CreateObject("PhotoProgress", &host->transform());
        auto* rect = bar->AddComponent<RectTransform>();
        rect->anchorMin = {0.1f, 0.06f};
        rect->anchorMax = {0.9f, 0.14f};
        rect->sizeDelta = {0.0f, 0.0f};
        auto* track = bar->AddComponent<Image>();
        track->color = {0.1f, 0.1f, 0.12f, 0.75f};
        track->cornerRadius = 4;
        track->raycastTarget = false;
        GameObject* fill = world().CreateObject("PhotoProgressFill", &bar->transform());
        auto* fillRect = fill->AddComponent<RectTransform>();
        fillRect->anchorMin = {0.0f, 0.0f};
        fillRect->anchorMax = {1.0f, 1.0f};
        fillRect->sizeDelta = {0.0f, 0.0f};
        auto* im = fill->AddComponent<Image>();
        im->color = {1.0f, 0.55f, 0.7f, 1.0f};
        im->cornerRadius = 4;
        im->raycastTarget = false;
        im->fillMethod = FillMethod::Horizontal;
        progressBar_ = bar;
        progressFill_ = im;
    }
    if (progressFill_) progressFill_->fillAmount = std::clamp(progress, 0.02f, 1.0f);
}

void AvatarPicker::HideProgress() {
    if (GameObject* bar = progressBar_.get()) world().Destroy(bar);
    progressBar_ = nullptr;
    progressFill_ = nullptr;
}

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
    // Decoded (capped, with the PNG the slot stores encoded as the rows come) off the main
    // thread; FinishImport shows and saves it.
    StartImport(path, true);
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
    if (!WriteSlotFile(path, png)) return;
    AvatarCache::Remove(path);
}

void AvatarPicker::ChangeAvatar_PC() {
    FileDialogOptions options;
    options.title = "Select Avatar";
    options.filters.push_back({"Image Files", ImageCodec::FileExtensions()});
    Ref<AvatarPicker> self = this;
    FileDialog::Shared().OpenFile(options, [self](std::optional<std::string> chosen) {
        if (!chosen || chosen->empty()) return;
        if (AvatarPicker* p = self.get()) p->OnFileChosen(*chosen);
    });
}

void AvatarPicker::OnFileChosen(const std::string& path) {
    // Decoded and capped like a phone pick; the slot gets the PNG once it is decoded (the slot's
    // own file may be chosen: it is read whole before it is replaced).
    StartImport(path, false);
}

void AvatarPicker::DeleteAvatar() {
    // The resets reach pickers on pages that were never opened; their path is resolved here
    // so their photo is deleted too.
    ResolvePath();
    import_.reset();  // a photo still decoding for this slot is dropped with it
    HideProgress();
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
