// Label refresh: flags in the order side character, AlonMan, girl or player.
#include "game/personal/GetName.h"

#include <filesystem>

#include "engine/core/DataDir.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "game/personal/Setting.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/AvatarSlots.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"

namespace kemora {

namespace {
// The error_code overload keeps a file system failure from throwing. An empty path, a directory or
// a path that cannot be examined all count as no photo.
bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
}  // namespace

void GetName::OnEnable() {
    // One refresh shortly after the label is enabled, once the scene around it is set up.
    Invoke(0.01, [this] { SetNAme(); });
}

// Run first by both SetNAme and HaveDataImg, so that a change of avatars is picked up before the
// path is tested. The old savePath goes in as an argument and is replaced by the result.
void GetName::ResolvePath() { savePath = AvatarSlots::SavePath(avatars, savePath); }

bool GetName::HaveDataImg() {
    ResolvePath();
    return Exists(savePath);
}

// isgetGirls starts out true, so it is tested last: a side character or AlonMan label that leaves
// it set must be caught by its own flag first.
void GetName::SetNAme() {
    ResolvePath();
    if (otherAVT) {
        if (Exists(savePath)) {
            LoadAvatar(savePath);
            if (avatar) avatar->SetEnabled(true);
        } else if (avatar) {
            // Hidden, not cleared; a later refresh that finds the file enables the image again.
            avatar->SetEnabled(false);
        }
        return;
    }
    if (AlonMAN) {
        const std::string path = DataDir::File("AlonManAvatar.png");
        if (Exists(path)) {
            // When the read fails, the image keeps the sprite it has.
            if (Sprite* s = AvatarCache::Get(path); s && avatar) avatar->SetSprite(s);
        }
        return;
    }
    if (UImanager::instance) {
        if (isgetGirls) {
            if (textName) textName->text = KemoraData::GetNames();
            if (avatar && GameManager::instance) GameManager::instance->LoadGirAvatar(avatar.get());
            if (spt) spt->sprite = UImanager::instance->girlAvt;
        } else {
            if (textName) textName->text = KemoraData::MyNameShown();
            if (avatar && GameManager::instance) GameManager::instance->LoadMyAvatar(avatar.get());
        }
        return;
    }
    if (isgetGirls) {
        if (textName) textName->text = KemoraData::GetNames();
        if (avatar && Setting::instance) Setting::instance->LoadGirAvatar(avatar.get());
    } else {
        if (textName) textName->text = KemoraData::MyNameShown();
        if (avatar && Setting::instance) Setting::instance->LoadMyAvatar(avatar.get());
    }
}

// The old sprite is dropped before the read, so a failed read leaves the image empty instead of
// showing the previous photo.
void GetName::LoadAvatar(const std::string& path) {
    ClearAvatar();
    if (Sprite* s = AvatarCache::Get(path); s && avatar) {
        avatar->SetSprite(s);
        avatar->SetEnabled(true);
    }
}

void GetName::ClearAvatar() {
    if (avatar) avatar->SetSprite(nullptr);
}

}  // namespace kemora
