// The per-frame scene walk: 3D through the main camera, then canvases by sorting order.
#include "engine/draw/SceneRenderer.h"
#include "engine/render/TextFit.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/StableSort.h"
#include "engine/core/World.h"
#include "engine/platform/TextRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/ContactShadow.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace kemora {
namespace {

Color ToColor(glm::vec4 v) { return {v.r, v.g, v.b, v.a}; }

// The same order the event system hit-tests in: depth-first, parents before children, earlier
// siblings first; nested canvases are drawn on their own.
void CollectGraphics(Transform& t, std::vector<Graphic*>& out) {
    GameObject& o = t.gameObject();
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) out.push_back(g);
    for (Transform* child : t.children()) {
        if (child->gameObject().GetComponent<Canvas>()) continue;
        CollectGraphics(*child, out);
    }
}

Rect SpriteUv(const Sprite& s) {
    const Texture2D* t = s.texture();
    if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    glm::vec4 r = s.rect();
    if (r.z <= 0 || r.w <= 0) return {0, 0, 1, 1};
    float w = float(t->width()), h = float(t->height());
    return {r.x / w, r.y / h, r.z / w, r.w / h};
}

constexpr int kPurgeEveryFrames = 120;

}  // namespace

SceneRenderer::SceneRenderer(World& world, Renderer& renderer, TextRenderer* text)
    : world_(world), renderer_(renderer), text_(text) {
    hook_ = world_.AddHook(FramePhase::Render, [this] { RenderFrame(); });
}

SceneRenderer::~SceneRenderer() {
    world_.RemoveHook(hook_);
    for (auto& [ptr, e] : textures_) renderer_.DestroyTexture(e.id);
    for (auto& [ptr, e] : meshes_) renderer_.DestroyMesh(e.id);
}

void SceneRenderer::SetDrawable(int width, int height, float pixelScale) {
    drawableW_ = width;
    drawableH_ = height;
    pixelScale_ = pixelScale > 0 ? pixelScale : 1.0f;
}

TextureId SceneRenderer::TextureFor(Texture2D* texture) {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return 0;
    auto it = textures_.find(texture);
    if (it != textures_.end() && it->second.ref.get() != texture) {
        // A dead texture's address came back for a new one.
        renderer_.DestroyTexture(it->second.id);
        textures_.erase(it);
        it = textures_.end();
    }
    if (it == textures_.end()) {
        TextureId id = renderer_.CreateTexture(texture->width(), texture->height(),
                                               texture->pixels().data());
        if (!id) return 0;
        textures_.emplace(texture, TextureEntry{texture, id, texture->version()});
        return id;
    }
    TextureEntry& e = it->second;
    if (e.version != texture->version()) {
        renderer_.UpdateTexture(e.id, texture->width(), texture->height(), texture->pixels().data());
        e.version = texture->version();
    }
    return e.id;
}

MeshId SceneRenderer::MeshFor(const std::shared_ptr<const MeshData>& mesh) {
    if (!mesh) return 0;
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end() && it->second.data.lock() != mesh) {
        renderer_.DestroyMesh(it->second.id);
        meshes_.erase(it);
        it = meshes_.end();
    }
    if (it != meshes_.end()) return it->second.id;
    if (mesh->positions.empty()) {
        if (mesh->streamsReleased && !warnedReleased_) {
            warnedReleased_ = true;
            Log::Warning("RENDER: a mesh given to another renderer earlier has no streams left to upload");
        }
        return 0;
    }
    MeshId id = 0;
    if (mesh->sharedFrom) {
        // Positions and normals of its own, the rest read from the mesh it shares them with.
        const MeshId base = MeshFor(mesh->sharedFrom);
        if (base) id = renderer_.CreateMeshSharing(*mesh, base);
    } else {
        id = renderer_.CreateMesh(*mesh);
    }
    if (!id) return 0;
    meshes_.emplace(mesh.get(), MeshEntry{mesh, id});
    // The GPU buffers hold all of it now. Meshes are made as mutable objects and handed out
    // as const to the components that show them; nothing reads the streams after the upload.
    if (renderer_.KeepsUploads()) const_cast<MeshData&>(*mesh).ReleaseStreams();
    return id;
}

void SceneRenderer::Purge() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (!it->second.ref) {
            renderer_.DestroyTexture(it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.data.expired()) {
            renderer_.DestroyMesh(it->second.id);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SceneRenderer::PixelRect(const Graphic& g, Rect& out, float* unit) const {
    RectTransform* rt = g.rectTransform();
    Canvas* cv = rt ? rt->canvas() : nullptr;
    if (!cv) return false;
    LayoutRect r = rt->CanvasRect();
    if (cv->isScreenSpace()) {
        float s = cv->scaleFactor();
        glm::vec2 topLeft = cv->CanvasToScreen({r.x, r.y + r.height}) * pixelScale_;
        out = {topLeft.x, topLeft.y, r.width * s * pixelScale_, r.height * s * pixelScale_};
        if (unit) *unit = s * pixelScale_;
        return true;
    }
    Camera* cam = cv->worldCamera ? cv->worldCamera.get() : Camera::main();
    if (!cam) return false;
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& corner : rt->GetWorldCorners()) {
        glm::vec3 p = cam->WorldToScreenPoint(corner);
        if (p.z <= 0) return false;  // behind the camera
        lo = glm::min(lo, glm::vec2(p) * pixelScale_);
        hi = glm::max(hi, glm::vec2(p) * pixelScale_);
    }
    out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    // A world canvas turned away from the camera (a bubble on a speaker who faces her partner)
    // shows narrower than tall: text and corners take the smaller of the two scales, so a line
    // measured to fit the rect's width still fits it on screen.
    if (unit) *unit = r.height > 0 && r.width > 0 ? std::min(out.h / r.height, out.w / r.width) : 0.0f;
    return true;
}

void SceneRenderer::RenderFrame() {
    // A new scene: what only the old one used goes before the new one's first upload, so the
    // two scenes' GPU copies are not held together.
    if (world_.scenesBuilt() != scenesSeen_) {
        scenesSeen_ = world_.scenesBuilt();
        Purge();
    }
    int w = drawableW_ > 0 ? drawableW_ : int(std::lround(Screen::width() * pixelScale_));
    int h = drawableH_ > 0 ? drawableH_ : int(std::lround(Screen::height() * pixelScale_));
    Camera* cam = Camera::main();
    Color clear = cam ? ToColor(cam->backgroundColor) : Color::Hex(0xFFF4EC);
    renderer_.BeginFrame(w, h, clear);

    std::vector<MeshRenderer*>& meshes = meshList_;
    std::vector<SkinnedMeshRenderer*>& skinned = skinned_;
    std::vector<SpriteRenderer*>& sprites = sprites_;
    std::vector<Canvas*>& canvases = canvases_;
    meshes.clear();
    skinned.clear();
    sprites.clear();
    canvases.clear();
    tints_.clear();
    // Each kind from its registry, in the order the world lists objects and their components.
    auto shown = [this](const Component* c) {
        if (!c->enabled() || &c->world() != &world_) return false;
        const GameObject& o = c->gameObject();
        return !o.destroyed() && o.activeInHierarchy();
    };
    for (MeshRenderer* m : RenderRegistry<MeshRenderer>::InSceneOrder())
        if (shown(m)) meshes.push_back(m);
    for (SkinnedMeshRenderer* s : RenderRegistry<SkinnedMeshRenderer>::InSceneOrder())
        if (shown(s)) skinned.push_back(s);
    for (SpriteRenderer* sp : RenderRegistry<SpriteRenderer>::InSceneOrder())
        if (shown(sp)) sprites.push_back(sp);
    for (Canvas* cv : RenderRegistry<Canvas>::InSceneOrder())
        if (shown(cv)) canvases.push_back(cv);
    for (Selectable* sel : RenderRegistry<Selectable>::InSceneOrder()) {
        if (!shown(sel)) continue;
        Graphic* target = sel->targetGraphic ? sel->targetGraphic.get() : sel->gameObject().GetComponent<Graphic>();
        if (target) tints_.push_back({target, sel->CurrentTint()});
    }
    // Sorted by graphic for the canvas pass's lookups; the storage stays between frames, so
    // refilling it allocates nothing. Stable: of two selectables on one graphic the later wins.
    StableSort(tints_, tintScratch_, [](const Tint& a, const Tint& b) { return a.graphic < b.graphic; });

    if (cam) {
        renderer_.SetCamera({cam->View(), cam->Projection(), cam->transform().position()});
        // The scene's light (a place's time of day), else the default: the key light comes
        // from above and a little to the side, from behind the camera, so faces turned to the
        // camera are lit whichever way the camera looks.
        SceneLight lighting;
        for (SceneLighting* l : RenderRegistry<SceneLighting>::InSceneOrder())
            if (shown(l)) {
                lighting = l->light;
                break;
            }
        const Transform& ct = cam->transform();
        Light light;
        glm::vec3 from = lighting.keyFrom;
        glm::vec3 dir = from.x * ct.forward() + from.y * ct.up() + from.z * ct.right();
        if (glm::length(dir) > 1e-6f) light.direction = glm::normalize(dir);
        light.color = Color{lighting.keyColor.r, lighting.keyColor.g, lighting.keyColor.b, 1.0f};
        light.ambient = Color{lighting.ambient.r, lighting.ambient.g, lighting.ambient.b, 1.0f};
        renderer_.SetLight(light);
        auto material = [&](const SurfaceMaterial& m) {
            return Material{ToColor(m.color), TextureFor(m.texture.get()), m.rim, m.unlit};
        };
        for (MeshRenderer* m : meshes)
            if (MeshId id = MeshFor(m->mesh))
                renderer_.DrawMesh(id, m->transform().LocalToWorld(), material(m->material));
        for (SkinnedMeshRenderer* s : skinned) {
            MeshId id = MeshFor(s->mesh);
            if (!id) continue;
            if (s->bones.empty()) {
                renderer_.DrawMesh(id, s->transform().LocalToWorld(), material(s->material));
                continue;
            }
            // Skin matrices already carry mesh space to the world.
            s->SkinMatrices(bones_);
            renderer_.DrawMesh(id, glm::mat4(1.0f), material(s->material), bones_);
        }
        // Contact shadows, after the meshes (blended): as dark as the key light is strong (a
        // day's sun, then a sunset's, a rainy sky's and a night's) and coloured by the ambient,
        // so a night's shadows are softer and bluer.
        {
            const glm::vec3 k = lighting.keyColor;
            const float key = 0.2126f * k.r + 0.7152f * k.g + 0.0722f * k.b;
            const float darkness = std::clamp(0.15f + 0.75f * key, 0.25f, 0.85f);
            const glm::vec3 tint = lighting.ambient * 0.18f;
            for (ContactShadow* s : RenderRegistry<ContactShadow>::InSceneOrder()) {
                if (!shown(s)) continue;
                glm::vec3 at;
                float scale = 1, opacity = 0;
                if (!s->Placement(at, scale, opacity)) continue;
                if (!shadowMesh_) shadowMesh_ = ContactShadowMesh();
                MeshId id = MeshFor(shadowMesh_);
                if (!id) continue;
                glm::mat4 model = glm::translate(glm::mat4(1.0f), at) *
                                  glm::scale(glm::mat4(1.0f), glm::vec3(s->halfWidth * scale, s->depth * scale, 1.0f));
                renderer_.DrawMesh(id, model, Material{Color{tint.r, tint.g, tint.b, opacity * darkness}, 0, 0.0f, true});
            }
        }
        StableSort(sprites, spriteScratch_, [](SpriteRenderer* a, SpriteRenderer* b) {
            return a->sortingOrder < b->sortingOrder;
        });
        for (SpriteRenderer* s : sprites) {
            Sprite* sp = s->sprite.get();
            if (!sp) continue;  // none, or released
            TextureId tex = TextureFor(sp->texture());
            if (!tex) continue;
            glm::vec2 pv = sp->pivot();
            glm::mat4 model = s->transform().LocalToWorld() *
                              glm::translate(glm::mat4(1.0f), glm::vec3((0.5f - pv.x) * s->size.x,
                                                                        (0.5f - pv.y) * s->size.y, 0)) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(s->size, 1.0f));
            renderer_.DrawSprite({tex, model, ToColor(s->color), SpriteUv(*sp)});
        }
    }

    StableSort(canvases, canvasScratch_, [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* cv : canvases) DrawCanvas(*cv);

    renderer_.EndFrame();
    if (++frames_ % kPurgeEveryFrames == 0) Purge();
}

glm::vec4 SceneRenderer::TintOf(const Graphic* g) const {
    // The last entry of g's run (the selectable latest in scene order), else none.
    auto after = std::upper_bound(tints_.begin(), tints_.end(), g, [](const Graphic* x, const Tint& t) { return x < t.graphic; });
    if (after == tints_.begin() || std::prev(after)->graphic != g) return glm::vec4(1.0f);
    return std::prev(after)->tint;
}

void SceneRenderer::DrawCanvas(Canvas& canvas) {
    graphics_.clear();
    CollectGraphics(canvas.transform(), graphics_);
    for (Graphic* g : graphics_) {
        Rect r;
        float unit = 1;
        if (!PixelRect(*g, r, &unit) || r.w <= 0 || r.h <= 0) continue;
        if (auto* img = dynamic_cast<Image*>(g)) {
            DrawImage(*img, r, unit, TintOf(g));
        } else if (auto* txt = dynamic_cast<Text*>(g)) {
            // The type keeps its size under a scaled element (a pulsing answer), so it is laid
            // out in the rect it has at rest, centred where the element shows: the same layout
            // every frame of the pulse, drawn from the text cache.
            const float k = canvas.isScreenSpace() ? ScaleUnder(*txt, canvas) : 1.0f;
            if (k > 0.0f && k != 1.0f) {
                const float w = std::round(r.w / k), h = std::round(r.h / k);  // whole pixels: the same each frame
                r = {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
            }
            DrawText(*txt, r, unit);
        }
    }
}

void SceneRenderer::DrawImage(const Image& img, Rect r, float unit, glm::vec4 tint) {
    if (img.sprite.expired()) return;  // its owner released the sprite: nothing to show
    Sprite* sp = img.sprite.get();
    glm::vec4 c = img.color * tint;
    if (c.a <= 0.0f) return;
    TextureId tex = 0;
    Rect uv{0, 0, 1, 1};
    if (sp) {
        tex = TextureFor(sp->texture());
        if (!tex) return;
        uv = SpriteUv(*sp);
        if (img.preserveAspect && sp->rect().z > 0 && sp->rect().w > 0) {
            float aspect = sp->rect().z / sp->rect().w;
            if (r.w / r.h > aspect) {
                float nw = r.h * aspect;
                r.x += (r.w - nw) * 0.5f;
                r.w = nw;
            } else {
                float nh = r.w / aspect;
                r.y += (r.h - nh) * 0.5f;
                r.h = nh;
            }
        }
    }
    float radius = img.cornerRadius * unit;
    if (img.circle) {
        float d = std::min(r.w, r.h);
        r = {r.x + (r.w - d) * 0.5f, r.y + (r.h - d) * 0.5f, d, d};
        radius = d * 0.5f;
    }
    if (img.fillMethod != FillMethod::None) {
        float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
        if (f <= 0.0f) return;
        if (img.fillMethod == FillMethod::Horizontal) {
            r.w *= f;
            uv.w *= f;
        } else {  // vertical; a radial fill is shown as a vertical one, from the bottom
            float cut = r.h * (1.0f - f);
            r.y += cut;
            r.h -= cut;
            uv.y += uv.h * (1.0f - f);
            uv.h *= f;
        }
    }
    radius = std::min(radius, std::min(r.w, r.h) * 0.5f);
    UiQuad q{r, ToColor(c), radius, img.outlineWidth * unit, ToColor(img.outlineColor), tex, uv};
    renderer_.DrawUi(q);
}

const SceneRenderer::FitEntry& SceneRenderer::Fitted(const Text& t, const TextStyle& style, int minSize, glm::vec2 box,
                                                     bool mayCut) {
    std::uint64_t key = std::hash<std::string_view>{}(t.text);
    for (std::uint64_t v : {std::uint64_t(style.size), std::uint64_t(minSize), std::uint64_t(style.wrapWidth),
                            std::uint64_t(std::lround(box.x * 16)), std::uint64_t(std::lround(box.y * 16)),
                            std::uint64_t(style.bold) | std::uint64_t(style.rich) << 1 | std::uint64_t(mayCut) << 2})
        key = (key ^ v) * 0x100000001B3ull;
    auto it = fits_.find(key);
    if (it != fits_.end()) {
        const FitEntry& e = it->second;
        if (e.text == t.text && e.size == style.size && e.minSize == minSize && e.wrap == style.wrapWidth &&
            e.w == box.x && e.h == box.y && e.bold == style.bold && e.rich == style.rich && e.mayCut == mayCut)
            return e;
    }
    if (fits_.size() >= 512) fits_.clear();
    FitEntry e;
    e.text = t.text;
    e.size = style.size;
    e.minSize = minSize;
    e.wrap = style.wrapWidth;
    e.w = box.x;
    e.h = box.y;
    e.bold = style.bold;
    e.rich = style.rich;
    e.mayCut = mayCut;
    FittedText f = FitText(t.text, style.size, minSize, box, mayCut, [&](std::string_view s, int px) {
        TextStyle probe = style;
        probe.size = px;
        return text_->Measure(s, probe);
    });
    e.fittedSize = f.size;
    if (f.cut) {
        // Cut inside tags would break them: a cut text is drawn plain.
        FittedText plain = FitText(t.PlainText(), f.size, f.size, box, true, [&](std::string_view s, int px) {
            TextStyle probe = style;
            probe.size = px;
            probe.rich = false;
            return text_->Measure(s, probe);
        });
        e.fittedText = plain.text;
        e.cut = true;
    }
    return fits_[key] = std::move(e);
}

float SceneRenderer::ScaleUnder(const Graphic& g, const Canvas& canvas) {
    float k = 1.0f;
    for (const Transform* t = &g.transform(); t && t != &canvas.transform(); t = t->parent()) k *= t->localScale.x;
    return k;
}

void SceneRenderer::DrawText(const Text& t, Rect r, float unit) {
    if (!text_) return;
    InputField* field = InputField::focused();
    bool caretHere = field && field->textComponent.get() == &t;
    if (t.text.empty() && !caretHere) return;
    TextStyle style;
    style.size = std::max(1, int(std::lround(t.shownSize() * unit)));
    if (style.size < 6) return;  // too small to read (a far world-space canvas)
    style.color = ToColor({t.color.r, t.color.g, t.color.b, 1.0f});
    style.align = t.alignment;
    style.wrapWidth = t.wrap ? std::max(1, int(r.w)) : 0;
    style.bold = t.bold;
    style.rich = t.richText;
    VAlign valign = t.verticalCenter ? VAlign::Middle : VAlign::Top;
    float alpha = t.color.a;
    const std::string* shown = &t.text;
    if (t.fits() && !t.text.empty()) {
        // The smallest size is kFitMinScale of the normal (unscaled) size.
        const int minSize = int(float(std::max(1, int(std::lround(t.fontSize * unit)))) * Text::kFitMinScale);
        const FitEntry& f = Fitted(t, style, std::min(style.size, minSize), {r.w, r.h}, !caretHere);
        style.size = f.fittedSize;
        if (f.cut) {
            style.rich = false;
            shown = &f.fittedText;
        }
    }
    if (alpha > 0.0f && !t.text.empty()) {
        if (t.outlineColor.a > 0.0f) {
            TextStyle outline = style;
            outline.color = ToColor({t.outlineColor.r, t.outlineColor.g, t.outlineColor.b, 1.0f});
            outline.rich = false;
            std::string plain = shown == &t.text ? t.PlainText() : *shown;
            float o = std::max(1.0f, float(style.size) / 16.0f);
            for (glm::vec2 d : {glm::vec2(-o, 0), glm::vec2(o, 0), glm::vec2(0, -o), glm::vec2(0, o)})
                text_->Draw(plain, outline, {r.x + d.x, r.y + d.y, r.w, r.h}, valign,
                            alpha * t.outlineColor.a);
        }
        text_->Draw(*shown, style, r, valign, alpha);
    }
    if (!caretHere) return;

    // Caret (and the input method's pending text) at the end of the field's text.
    glm::ivec2 size = t.text.empty() ? glm::ivec2(0, int(float(style.size) * 1.2f))
                                     : text_->Measure(t.text, style);
    glm::ivec2 comp = composition_.empty() ? glm::ivec2(0) : text_->Measure(composition_, style);
    float lineH = float(style.size) * 1.25f;
    float total = float(size.x + comp.x);
    float x = t.alignment == TextAlign::Left     ? r.x + float(size.x)
              : t.alignment == TextAlign::Center ? r.x + (r.w + total) * 0.5f - float(comp.x)
                                                 : r.x + r.w - float(comp.x);
    float blockH = float(std::max(size.y, int(lineH)));
    float top = t.verticalCenter ? r.y + (r.h - blockH) * 0.5f : r.y;
    float lineTop = top + blockH - lineH;  // the caret sits on the last line
    if (!composition_.empty()) {
        TextStyle cs = style;
        cs.wrapWidth = 0;
        cs.rich = false;
        text_->Draw(composition_, cs, {x, lineTop, float(comp.x) + 2, lineH}, VAlign::Middle, 1.0f);
        renderer_.DrawUi(UiQuad::Filled({x, lineTop + lineH - 2, float(comp.x), 2}, style.color));
        x += float(comp.x);
    }
    bool blinkOn = std::fmod(world_.time().realtime, 1.0) < 0.55;
    if (blinkOn || !composition_.empty())
        renderer_.DrawUi(UiQuad::Filled({std::round(x) + 1, lineTop + lineH * 0.1f,
                                         std::max(2.0f, unit * 2.0f), lineH * 0.8f},
                                        style.color));
}

}  // namespace kemora
