// The avatar template copy: the UI components a template carries, field by field, and its children.
#include "game/dialogue/UiCopy.h"

#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace kemora {

// Rebuilds a template object under a new parent: it makes an object in the template's own world,
// copies tag, layer, local placement and layout, then the fields of its image or text, and calls
// itself for each child. Components of other kinds are left behind. parent must lie outside the
// template's own tree, or the child loop would meet objects that the copying itself adds.
GameObject* CopyUiObject(const GameObject& templ, Transform* parent) {
    World& world = templ.world();
    GameObject* copy = world.CreateObject(templ.name, parent, templ.activeSelf());
    copy->tag = templ.tag;
    copy->layer = templ.layer;
    const Transform& from = templ.transform();
    copy->transform().localPosition = from.localPosition;
    copy->transform().localRotation = from.localRotation;
    copy->transform().localScale = from.localScale;
    if (auto* rt = templ.GetComponent<RectTransform>()) copy->AddComponent<RectTransform>()->CopyLayout(*rt);
    // One graphic per object: where a template has both an image and a text, only the image is
    // copied.
    if (auto* im = templ.GetComponent<Image>()) {
        auto* c = copy->AddComponent<Image>();
        c->color = im->color;
        c->raycastTarget = im->raycastTarget;
        c->sprite = im->sprite;
        c->cornerRadius = im->cornerRadius;
        c->outlineColor = im->outlineColor;
        c->outlineWidth = im->outlineWidth;
        c->preserveAspect = im->preserveAspect;
        c->fillMethod = im->fillMethod;
        c->fillAmount = im->fillAmount;
        c->circle = im->circle;
    } else if (auto* tx = templ.GetComponent<Text>()) {
        auto* c = copy->AddComponent<Text>();
        c->color = tx->color;
        c->raycastTarget = tx->raycastTarget;
        c->text = tx->text;
        c->fontSize = tx->fontSize;
        c->bold = tx->bold;
        c->richText = tx->richText;
        c->wrap = tx->wrap;
        c->alignment = tx->alignment;
        c->verticalCenter = tx->verticalCenter;
        c->outlineColor = tx->outlineColor;
    }
    for (Transform* child : from.children()) CopyUiObject(child->gameObject(), &copy->transform());
    return copy;
}

}  // namespace kemora
