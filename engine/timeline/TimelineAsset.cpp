// Track tree bookkeeping of the timeline asset.
#include "engine/timeline/TimelineAsset.h"

#include <algorithm>

namespace kemora {

const char* TrackTypeName(TrackType type) {
    switch (type) {
        case TrackType::Group: return "group";
        case TrackType::Activation: return "activation";
        case TrackType::Animation: return "animation";
        case TrackType::Audio: return "audio";
        case TrackType::Transform: return "transform";
        case TrackType::Marker: return "marker";
    }
    return "?";
}

TrackAsset& TrackAsset::AddChild(TrackType t, std::string n) {
    // Each track is heap-allocated, so the returned reference stays valid when children_ grows and
    // moves its pointers.
    children_.push_back(std::make_unique<TrackAsset>(t, std::move(n)));
    // IsEffectivelyMuted climbs through this link; without it a muted group would not silence the
    // new child.
    children_.back()->parent_ = this;
    return *children_.back();
}

bool TrackAsset::IsEffectivelyMuted() const {
    for (const TrackAsset* t = this; t; t = t->parent_)
        if (t->muted) return true;
    return false;
}

double TrackAsset::EndTime() const {
    // Starting at 0 makes a track with no clips, markers or children end at 0. Muted tracks count
    // like the others.
    double end = 0;
    for (auto& c : clips) end = std::max(end, c.end());
    for (auto& m : markers) end = std::max(end, m.time);
    for (auto& ch : children_) end = std::max(end, ch->EndTime());
    return end;
}

TrackAsset& TimelineAsset::AddTrack(TrackType t, std::string n) {
    tracks_.push_back(std::make_unique<TrackAsset>(t, std::move(n)));
    return *tracks_.back();
}

TrackAsset* TimelineAsset::FindGroup(std::string_view name) const {
    for (auto& t : tracks_)
        if (t->type == TrackType::Group && t->name == name) return t.get();
    return nullptr;
}

bool TimelineAsset::SoloGroup(std::string_view name) {
    TrackAsset* solo = FindGroup(name);
    if (!solo) return false;
    // Groups are compared by address, so a second root group with the same name is muted too. Only
    // the flags of direct children are overwritten: the groups' own flags, deeper tracks and root
    // tracks outside groups keep theirs.
    for (auto& g : tracks_)
        if (g->type == TrackType::Group)
            for (auto& child : g->children()) child->muted = g.get() != solo;
    return true;
}

std::vector<TrackAsset*> TimelineAsset::GroupTracks() const {
    std::vector<TrackAsset*> out;
    for (auto& t : tracks_)
        if (t->type == TrackType::Group) out.push_back(t.get());
    return out;
}

namespace {
// Walks parents before children. A group adds nothing itself, while a non-group track is listed
// and its children are still visited.
void CollectLeaves(TrackAsset* t, std::vector<TrackAsset*>& out) {
    if (t->type != TrackType::Group) out.push_back(t);
    for (auto& ch : t->children()) CollectLeaves(ch.get(), out);
}
}  // namespace

std::vector<TrackAsset*> TimelineAsset::LeafTracks() const {
    std::vector<TrackAsset*> out;
    for (auto& t : tracks_) CollectLeaves(t.get(), out);
    return out;
}

double TimelineAsset::Duration() const {
    // A set duration wins even over later content: with 5 set and a clip ending at 8 the result is
    // 5, with 0 set it is 8.
    if (duration > 0) return duration;
    double end = 0;
    for (auto& t : tracks_) end = std::max(end, t->EndTime());
    return end;
}

}  // namespace kemora
