// CPU-side textures and sprites. A texture keeps its RGBA pixels and a version number the
// renderer compares to know when to upload again. A sprite is a rectangle of a texture with a
// pivot. Both are engine objects: widgets hold Ref<Sprite>, which reads as none once the
// owner has released the sprite, so a released sprite is never drawn or touched again.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace kemora {

class Texture2D : public Object {
public:
    Texture2D(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // Replaces size and pixels (RGBA8, rows top to bottom).
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);
    // The same, sharing pixels that stay as they are (painted art kept in a cache of its own):
    // no copy is made. Too few pixels for the size leave the texture unchanged.
    void SharePixels(int width, int height, std::shared_ptr<const std::vector<uint8_t>> rgba);
    const std::vector<uint8_t>& pixels() const { return *pixels_; }
    uint32_t version() const { return version_; }
    // A PNG file of exactly these pixels, when the loader made one while decoding them (a photo
    // that will be stored); SetPixels and SharePixels forget it. TakePng hands it over once.
    void KeepPng(std::vector<uint8_t> png) { png_ = std::move(png); }
    std::vector<uint8_t> TakePng() { return std::exchange(png_, {}); }
    std::string name;
    uintptr_t rendererHandle = 0;  // owned by the renderer
    uint32_t uploadedVersion = 0;

private:
    int width_, height_;
    std::shared_ptr<const std::vector<uint8_t>> pixels_;  // never null
    std::vector<uint8_t> png_;
    uint32_t version_ = 1;
};

class Sprite : public Object {
public:
    static std::unique_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, glm::vec4 rect,
                                          glm::vec2 pivot);
    // A fresh texture of these RGBA pixels and a sprite covering all of it, pivot at the
    // centre; texture and sprite both carry the name.
    static std::unique_ptr<Sprite> FromPixels(int width, int height, std::vector<uint8_t> rgba,
                                              const std::string& name = "");
    // The same over shared pixels (see Texture2D::SharePixels).
    static std::unique_ptr<Sprite> FromSharedPixels(int width, int height,
                                                    std::shared_ptr<const std::vector<uint8_t>> rgba,
                                                    const std::string& name = "");
    Texture2D* texture() const { return texture_.get(); }
    const std::shared_ptr<Texture2D>& sharedTexture() const { return texture_; }
    glm::vec4 rect() const { return rect_; }  // x, y, width, height in texture pixels
    glm::vec2 pivot() const { return pivot_; }
    std::string name;

private:
    std::shared_ptr<Texture2D> texture_;
    glm::vec4 rect_{0.0f};
    glm::vec2 pivot_{0.5f};
};

}  // namespace kemora
