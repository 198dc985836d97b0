// The templates live under a plain object (no canvas), so they are never drawn themselves; a
// label on each keeps its picture current when the settings panel changes the photos.
#include "scenes/personal/BubbleAvatars.h"

#include "engine/core/DataDir.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/personal/GetName.h"
#include "game/personal/PhotoPortrait.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/AvatarSlots.h"
#include "game/progress/KemoraData.h"
#include "game/story/UImanager.h"
#include "scenes/personal/DefaultAvatars.h"

namespace kemora {

namespace {

GameObject* MakeTemplate(World& w, Transform& holder, const char* name, Avatar slot) {
    GameObject* o = w.CreateObject(name, &holder);
    // Beside the bubble's left edge, half over it, a little above its middle.
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.0f, 0.5f};
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = {-18.0f, 14.0f};
    rt->sizeDelta = {92.0f, 92.0f};
    auto* img = o->AddComponent<Image>();
    img->circle = true;
    img->outlineColor = glm::vec4(1.0f);
    img->outlineWidth = 5.0f;
    img->raycastTarget = false;
    const char* file = AvatarSlots::FileName(slot);
    Sprite* photo = file ? AvatarCache::Get(DataDir::File(file)) : nullptr;
    img->SetSprite(photo ? photo : DefaultAvatar(slot));
    auto* label = o->AddComponent<GetName>();
    label->avatars = slot;
    label->avatar = img;
    label->isgetGirls = slot != Avatar::myAvatar && slot != Avatar::AlonMan;
    label->AlonMAN = slot == Avatar::AlonMan;
    // The photo the label puts in, drawn inside the character's own portrait.
    auto* pp = o->AddComponent<PhotoPortrait>();
    pp->image = img;
    pp->painted = DefaultAvatar(slot);
    pp->slot = slot;
    pp->fromSlotFile = false;
    pp->round = true;
    pp->Refresh();
    return o;
}

}  // namespace

void AddBubbleAvatarTemplates(World& w, UImanager& ui) {
    GameObject* holder = w.CreateObject("BubbleAvatars");
    const auto girl = static_cast<Avatar>(static_cast<int>(KemoraData::GetGirType()) + 1);
    ui.avatarMan = MakeTemplate(w, holder->transform(), "AvatarMan", Avatar::myAvatar);
    ui.avatarGir = MakeTemplate(w, holder->transform(), "AvatarGirl", girl);
    ui.avatarManAlon = MakeTemplate(w, holder->transform(), "AvatarAlonMan", Avatar::AlonMan);
    ui.girlAvt = DefaultAvatar(girl);
    ui.manAvt = DefaultAvatar(Avatar::myAvatar);
}

}  // namespace kemora
