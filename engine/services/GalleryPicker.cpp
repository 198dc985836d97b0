// Gallery picking through the shared file dialog, and the capped image loader.
#include "engine/services/GalleryPicker.h"

#include <algorithm>
#include <filesystem>

#include "engine/services/FileDialog.h"
#include "engine/services/ImageCodec.h"

namespace kemora {

// A cancelled dialog and one that could not be shown both reach the callback as an empty path.
void GalleryPicker::GetImageFromGallery(std::function<void(const std::string&)> callback,
                                        const std::string& title, const std::string& mime) {
    FileDialogOptions options;
    options.title = title.empty() ? "Gallery" : title;
    if (mime.rfind("image/", 0) == 0)
        options.filters.push_back({"Images", ImageCodec::FileExtensions()});
    FileDialog::Shared().OpenFile(options, [cb = std::move(callback)](std::optional<std::string> path) {
        if (cb) cb(path ? *path : std::string());
    });
}

// maxSize can only lower the display limit. Were that limit 4096, 512 would stay 512, while 9000
// and 0 would both give 4096.
std::shared_ptr<Texture2D> GalleryPicker::LoadImageAtPath(const std::string& path, int maxSize,
                                                          bool keepPng) {
    std::vector<std::uint8_t> png;
    std::optional<Bitmap> bmp = ImageCodec::DecodeFile(
        path, maxSize > 0 ? std::min(maxSize, ImageCodec::DisplayMaxSize()) : ImageCodec::DisplayMaxSize(),
        keepPng ? &png : nullptr);
    if (!bmp) return nullptr;
    // The starting size does not matter, since SetPixels passes the real one.
    auto texture = std::make_shared<Texture2D>(2, 2);
    texture->SetPixels(bmp->width, bmp->height, std::move(bmp->rgba));
    texture->KeepPng(std::move(png));
    texture->name = std::filesystem::path(path).filename().string();
    return texture;
}

}  // namespace kemora
