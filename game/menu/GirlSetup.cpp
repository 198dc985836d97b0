// The girl model's body and hair follow the level's girl, else the stored choice.
#include "game/menu/GirlSetup.h"

#include <sys/stat.h>

#include <string>

#include "engine/core/DataDir.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/progress/AvatarSlots.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"

namespace kemora {

// Switches the girl model between her own head and her photo in two passes. Start settles the head
// scale and extra hair at once; StupGirl follows 0.1 s later, hides the extra hair and puts on the
// girl's own body mesh and hairstyle. Both ask CurrentGirl and PhotoShows afresh, so StupGirl can
// be called again after either answer changes.
void GirlSetup::SetExtraHair(bool on) {
    if (!hair) return;
    hair->SetActive(on);
    if (hair1) hair1->SetActive(on);
    if (hair2) hair2->SetActive(on);
}

// A live level's girl comes first. The stored choice counts from 1 and the result from 0: stored 3
// gives 2, stored 2 gives 1, and 1 or another value gives 0.
int GirlSetup::CurrentGirl() {
    if (GameManager::instance) return static_cast<int>(GameManager::instance->girlType);
    const int stored = Prefs::GetInt("GIRL_TYPE");
    return stored == 3 ? 2 : stored == 2 ? 1 : 0;
}

bool GirlSetup::PhotoShows(int girl) {
    if (!KemoraData::IsAvatarShow() || girl < 0 || girl > 2) return false;
    // Without a photo nothing would take the head's place: she keeps her own head and hair.
    // The menu asks four times a second, so the three paths are made once per data folder and
    // the check itself allocates nothing.
    static std::string folder;
    static std::string files[3];
    if (folder != DataDir::Path() || files[0].empty()) {
        folder = DataDir::Path();
        for (int g = 0; g < 3; ++g) files[g] = DataDir::File(AvatarSlots::GirlFileByType(static_cast<GirlType>(g)));
    }
    struct stat st {};
    return ::stat(files[girl].c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void GirlSetup::Start() {
    const bool avatars = PhotoShows(CurrentGirl());
    if (head) head->transform().localScale = glm::vec3(avatars ? 0.0f : 1.0f);
    SetExtraHair(!avatars);
    Invoke(0.1, [this] { StupGirl(); });
}

void GirlSetup::StupGirl() {
    SetExtraHair(false);
    Ref<GameObject> hairs[3] = {hairDreamy, hairHumorousPersonality, hairMature};
    for (auto& h : hairs)
        if (h) h->SetActive(false);

    const int girl = CurrentGirl();
    const bool avatars = PhotoShows(girl);
    if (head) head->transform().localScale = glm::vec3(avatars ? 0.0f : 1.0f);
    if (girl >= 0 && girl <= 2) {
        const std::shared_ptr<const MeshData> bodies[3] = {meshBodyDreamy,
                                                           meshBodyhumorousPersonality,
                                                           meshBodyMature};
        if (meshBody) meshBody->mesh = bodies[girl];
        if (!avatars && hairs[girl]) hairs[girl]->SetActive(true);
    }
    if (avatars)
        for (auto& h : hairs)
            if (h) h->SetActive(false);
}

}  // namespace kemora
