// Characters are found through their Player component; the head bone is the parent of the
// Player's own head object, the body root is the character's root.
#include "scenes/personal/FaceBillboardSpawner.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/personal/AvatarBillboard.h"
#include "game/story/GameManager.h"
#include "game/story/Player.h"
#include "scenes/personal/FaceBillboard.h"

namespace kemora {

void FitToHead(const GameObject& head, FaceBillboardSpec& spec) {
    // The head object sits at its centre, 0.8 head radii above the head bone. The label is 2.5
    // head radii high, centred a little above the head's centre; the face art drawn in it
    // (FaceArt.h) is in the same measure.
    const float centre = head.transform().localPosition.y;
    const float radius = centre > 0 ? centre / 0.8f : 0.3f;
    spec.photoOffset = centre + 0.1f * radius;
    spec.photoHeight = 2.5f * radius;
}

bool FaceBillboardSpawner::SlotForActor(const std::string& name, Avatar& slot) {
    static const std::pair<const char*, Avatar> kActors[] = {
        {"man", Avatar::myAvatar},          {"AlonMan", Avatar::AlonMan},
        {"CoupleGirl", Avatar::CoupleGirl}, {"CoupleMan", Avatar::CoupleMan},
        {"FatWoman", Avatar::FatWoman},     {"Waitress", Avatar::Waitress},
        {"MaMa", Avatar::MaMa},             {"PaPa", Avatar::PaPa},
    };
    if (name == "girl") {
        const GirlType g = GameManager::instance ? GameManager::instance->girlType : GirlType::dreamy;
        slot = static_cast<Avatar>(static_cast<int>(g) + 1);
        return true;
    }
    for (const auto& [actor, s] : kActors)
        if (name == actor) {
            slot = s;
            return true;
        }
    return false;
}

void FaceBillboardSpawner::Update() {
    wait_ -= Time::unscaledDeltaTime();
    if (wait_ > 0) return;
    wait_ = interval;
    AttachAll();
}

void FaceBillboardSpawner::CollectNew() {
    auto fresh = world().ComponentsCreatedAfter(seenId_);
    if (fresh.empty()) return;
    seenId_ = fresh.back()->GetInstanceID();
    for (Component* c : fresh) {
        if (auto* p = dynamic_cast<Player*>(c)) {
            // Kept in object order (the order a scene walk meets them): a player added to an
            // older object goes before the players of newer objects.
            const int at = p->gameObject().GetInstanceID();
            auto pos = std::find_if(players_.begin(), players_.end(), [at](const Ref<Player>& q) {
                return q && q->gameObject().GetInstanceID() > at;
            });
            players_.insert(pos, Ref<Player>(p));
        } else if (auto* b = dynamic_cast<AvatarBillboard*>(c)) {
            billboards_.push_back(b);
        }
    }
}

namespace {
bool Live(const Component* c) { return c && !c->destroying() && !c->gameObject().destroyed(); }
}  // namespace

int FaceBillboardSpawner::AttachAll() {
    World& w = world();
    CollectNew();
    std::erase_if(players_, [](const Ref<Player>& p) { return !p; });
    std::erase_if(billboards_, [](const Ref<AvatarBillboard>& b) { return !b; });
    int added = 0;
    // Attaching adds components (and CollectNew may insert players): walk a copy, kept in a
    // member so a look that attaches nothing allocates nothing.
    attaching_.assign(players_.begin(), players_.end());
    for (const Ref<Player>& ref : attaching_) {
        Player* p = ref.get();
        if (!Live(p)) continue;
        GameObject& character = p->gameObject();
        Avatar slot;
        if (!SlotForActor(character.name, slot)) continue;
        if (!p->head || !p->head->transform().parent()) continue;
        CollectNew();
        bool has = false;
        for (const Ref<AvatarBillboard>& r : billboards_) {
            AvatarBillboard* b = r.get();
            if (Live(b) && (b->Player.get() == &character || b->transform().parent() == &character.transform()))
                has = true;
        }
        if (has) continue;
        FaceBillboardSpec spec;
        spec.slot = slot;
        spec.girl = character.name == "girl";
        spec.alonMan = slot == Avatar::AlonMan;
        spec.side = static_cast<int>(slot) >= 5;
        FitToHead(*p->head, spec);
        w.BeginBuild();
        AddFaceBillboard(w, character, &p->head->transform().parent()->gameObject(), &character, spec);
        w.EndBuild();
        ++added;
    }
    return added;
}

}  // namespace kemora
