// Draws the active scene each frame (a render hook of the world): the main camera's view of
// meshes, skinned meshes and sprites, then every canvas by sorting order — screen canvases in
// pixels, world-space canvases projected through their camera — with images, text, widget tints,
// the caret and IME composition of the focused text field. The same walk runs headless into a
// NullRenderer, so tests read what would be drawn from the renderer's DrawList.
//
//   SceneRenderer scene(world, renderer, textRenderer.get());   // registers the render hook
//   scene.SetDrawable(window->drawableWidth(), window->drawableHeight(), window->pixelScale());
//
// Resources: each shared MeshData is uploaded once (cached by pointer, dropped when the data
// dies); each Texture2D is uploaded once and again when its version changes. A sprite that was
// released (its Ref reads none) draws nothing. The renderer and text renderer must outlive this.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/platform/Renderer.h"
#include "engine/render/Sprite.h"

namespace kemora {

class World;
class TextRenderer;
struct TextStyle;
class Canvas;
class MeshRenderer;
class SkinnedMeshRenderer;
class SpriteRenderer;
class Graphic;
class Image;
class Text;

class SceneRenderer {
public:
    SceneRenderer(World& world, Renderer& renderer, TextRenderer* text);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Framebuffer size and drawable pixels per screen (pointer) pixel. Default: the Screen size, 1.
    void SetDrawable(int width, int height, float pixelScale);
    // The input method's text being composed; shown at the caret of the focused field.
    void SetComposition(std::string text) { composition_ = std::move(text); }
    // Records (and submits) one frame. The render hook calls it; tests may call it directly.
    void RenderFrame();

    size_t cachedTextures() const { return textures_.size(); }
    size_t cachedMeshes() const { return meshes_.size(); }
    // The mesh every contact shadow is drawn with (none before the first shadow was drawn).
    MeshId shadowMesh() const {
        auto it = shadowMesh_ ? meshes_.find(shadowMesh_.get()) : meshes_.end();
        return it == meshes_.end() ? 0 : it->second.id;
    }
    // Where a graphic was laid out in drawable pixels this frame (origin top-left); false when it
    // has no canvas or is behind the camera.
    bool PixelRect(const Graphic& g, Rect& out, float* unit = nullptr) const;

private:
    TextureId TextureFor(Texture2D* texture);
    MeshId MeshFor(const std::shared_ptr<const MeshData>& mesh);
    void DrawCanvas(Canvas& canvas);
    void DrawImage(const Image& image, Rect r, float unit, glm::vec4 tint);
    void DrawText(const Text& text, Rect r, float unit);
    // The product of the element scales from a graphic up to its canvas.
    static float ScaleUnder(const Graphic& g, const Canvas& canvas);
    void Purge();

    // A fitted text (TextFit) by its text, style and box: texts that fit their boxes are laid
    // out once, not every frame. `text` and the numbers check a hit; the map is emptied when full.
    struct FitEntry {
        std::string text;
        int size = 0, minSize = 0, wrap = 0;
        float w = 0, h = 0;
        bool bold = false, rich = false, mayCut = false;
        int fittedSize = 0;
        std::string fittedText;  // the plain text with "…" when cut
        bool cut = false;
    };
    const FitEntry& Fitted(const Text& t, const TextStyle& style, int minSize, glm::vec2 box, bool mayCut);
    std::unordered_map<std::uint64_t, FitEntry> fits_;

    World& world_;
    Renderer& renderer_;
    TextRenderer* text_;
    int hook_ = 0;
    int drawableW_ = 0, drawableH_ = 0;
    float pixelScale_ = 1.0f;
    std::string composition_;
    int frames_ = 0;
    int scenesSeen_ = 0;  // the world's scenesBuilt() at the last frame
    bool warnedReleased_ = false;

    struct TextureEntry {
        Ref<Texture2D> ref;
        TextureId id = 0;
        std::uint32_t version = 0;
    };
    struct MeshEntry {
        std::weak_ptr<const MeshData> data;
        MeshId id = 0;
    };
    std::unordered_map<const Texture2D*, TextureEntry> textures_;
    std::unordered_map<const MeshData*, MeshEntry> meshes_;
    // This frame's widget tints, sorted by graphic (a vector: refilled every frame without
    // allocating once it has grown).
    struct Tint {
        const Graphic* graphic;
        glm::vec4 tint;
    };
    std::vector<Tint> tints_;
    glm::vec4 TintOf(const Graphic* g) const;
    std::vector<glm::mat4> bones_;
    std::shared_ptr<const MeshData> shadowMesh_;  // kept: a released mesh could not be uploaded again
    std::vector<Graphic*> graphics_;
    // This frame's renderables and canvases; kept between frames so a frame allocates nothing.
    std::vector<MeshRenderer*> meshList_;
    std::vector<SkinnedMeshRenderer*> skinned_;
    std::vector<SpriteRenderer*> sprites_;
    std::vector<Canvas*> canvases_;
    // Working storage of this frame's sorts (StableSort), kept so sorting allocates nothing.
    std::vector<Tint> tintScratch_;
    std::vector<SpriteRenderer*> spriteScratch_;
    std::vector<Canvas*> canvasScratch_;
};

}  // namespace kemora
