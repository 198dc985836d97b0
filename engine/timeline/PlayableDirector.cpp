// The director's playable graph: built from the unmuted tracks at Play after a stop, evaluated
// every frame in the Timeline phase, dropped at Stop.
#include "engine/timeline/PlayableDirector.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace kemora {

namespace {

// Plays a timeline by flattening its unmuted tracks into one graph and sampling that graph at
// absolute times. BuildGraph resolves the bindings and merges tracks that drive the same object;
// the frame hook then calls Advance, which moves the time, evaluates the state and fires the
// sounds and markers passed. Evaluate works from the time alone, so Play, SetTime and normal steps
// share it. Callbacks may call back into the director, and epoch_ tells a running step that its
// time or graph is no longer current.
GameObject* FindBelow(GameObject& root, const std::string& name) {
    for (Transform* child : root.transform().children()) {
        GameObject& g = child->gameObject();
        if (g.destroyed()) continue;
        if (g.name == name) return &g;
        if (GameObject* found = FindBelow(g, name)) return found;
    }
    return nullptr;
}

template <class V>
V Lerp(const V& a, const V& b, double k) {
    return a + (b - a) * static_cast<float>(k);
}

}  // namespace

// Clips and markers are pointed at in the asset, not copied, so they must stay in place while the
// graph exists.
struct PlayableDirector::Graph {
    struct Activation {
        Ref<GameObject> object;
        std::vector<const TimelineClip*> clips;
    };
    struct Anim {
        Ref<Animator> animator;
        std::vector<const TimelineClip*> clips;  // by start
        // Index into clips of the clip last started, -1 for none; it keeps Evaluate from
        // restarting a state every frame.
        int current = -1;
    };
    // One eased stretch of a channel. The starting value is fixed when the graph is built, so
    // sampling doesn't depend on the frames before.
    template <class V>
    struct Segment {
        double start, duration;
        V from, to;
    };
    struct Motion {
        Ref<GameObject> object;
        Ref<Camera> camera;
        std::vector<Segment<glm::vec3>> position;
        std::vector<Segment<float>> size;
    };
    std::shared_ptr<TimelineAsset> asset;  // keeps the tracks alive while the graph exists
    std::vector<const TrackAsset*> live;
    std::vector<Activation> activations;
    std::vector<Anim> anims;
    std::vector<Motion> motions;
    std::vector<const TimelineClip*> sounds;     // by start
    std::vector<const TimelineMarker*> markers;  // by time, stable in track order
};

PlayableDirector::PlayableDirector() = default;
PlayableDirector::~PlayableDirector() = default;

void PlayableDirector::Awake() {
    // The hook holds a Ref and tests it, so a call after the component is gone does nothing.
    Ref<PlayableDirector> self(this);
    hook_ = world().AddHook(FramePhase::Timeline, [self] {
        PlayableDirector* d = self.get();
        if (d && d->state_ == PlayState::Playing && d->isActiveAndEnabled())
            d->Advance(d->world().time().deltaTime * d->speed);
    });
}

void PlayableDirector::OnDestroy() {
    if (hook_) world().RemoveHook(hook_);
    hook_ = 0;
}

void PlayableDirector::SetBinding(const std::string& name, GameObject* object) { bindings_[name] = object; }

// An explicit binding whose object is null or gone doesn't block the name: the search goes on with
// the root, then depth first below it, then the world.
GameObject* PlayableDirector::ResolveBinding(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = bindings_.find(name);
    if (it != bindings_.end() && it->second) return it->second.get();
    if (GameObject* root = bindingRoot.get()) {
        if (root->name == name) return root;
        if (GameObject* g = FindBelow(*root, name)) return g;
    }
    return world().Find(name);
}

std::vector<const TrackAsset*> PlayableDirector::LiveTracks() const {
    return graph_ ? graph_->live : std::vector<const TrackAsset*>{};
}

void PlayableDirector::BuildGraph() {
    // Counted up first, so a step still firing markers stops when one of them causes a rebuild.
    ++epoch_;
    // Runs before the asset is read and any name is resolved, so the callback can still create
    // objects or change the asset.
    if (onBeforeBuild) onBeforeBuild(*this);
    auto g = std::make_unique<Graph>();
    g->asset = playableAsset;
    if (playableAsset) {
        for (TrackAsset* t : playableAsset->LeafTracks())
            if (!t->IsEffectivelyMuted()) g->live.push_back(t);
    }
    for (const TrackAsset* t : g->live) {
        switch (t->type) {
            case TrackType::Group: break;
            case TrackType::Activation: {
                GameObject* obj = ResolveBinding(t->binding);
                if (!obj) break;
                // One entry per object, holding the clips of all its tracks. With separate
                // entries, a track outside its clips would switch off what another had just
                // switched on.
                auto it = std::find_if(g->activations.begin(), g->activations.end(),
                                       [&](const Graph::Activation& a) { return a.object.get() == obj; });
                if (it == g->activations.end()) {
                    g->activations.push_back({obj, {}});
                    it = g->activations.end() - 1;
                }
                for (auto& c : t->clips) it->clips.push_back(&c);
                break;
            }
            case TrackType::Animation: {
                GameObject* obj = ResolveBinding(t->binding);
                Animator* anim = obj ? obj->GetComponent<Animator>() : nullptr;
                if (!anim) break;
                // Merged per Animator for the same reason: two entries would each start states on
                // it.
                auto it = std::find_if(g->anims.begin(), g->anims.end(),
                                       [&](const Graph::Anim& a) { return a.animator.get() == anim; });
                if (it == g->anims.end()) {
                    g->anims.push_back({anim, {}, -1});
                    it = g->anims.end() - 1;
                }
                for (auto& c : t->clips) it->clips.push_back(&c);
                break;
            }
            case TrackType::Audio:
                for (auto& c : t->clips) g->sounds.push_back(&c);
                break;
            case TrackType::Marker:
                for (auto& m : t->markers) g->markers.push_back(&m);
                break;
            case TrackType::Transform: break;  // merged per object below
        }
    }
    // Transform tracks: every live track bound to one object adds its clips to one curve per
    // channel, starting from the first track's rest value (or where the object is now).
    std::vector<GameObject*> moved;
    for (const TrackAsset* t : g->live) {
        if (t->type != TrackType::Transform) continue;
        GameObject* obj = ResolveBinding(t->binding);
        // Only the first track of an object gets past here; it collects the others below, so no
        // object has two curves.
        if (!obj || std::find(moved.begin(), moved.end(), obj) != moved.end()) continue;
        moved.push_back(obj);
        std::vector<const TrackAsset*> same;
        for (const TrackAsset* u : g->live)
            if (u->type == TrackType::Transform && ResolveBinding(u->binding) == obj) same.push_back(u);
        std::vector<const TimelineClip*> clips;
        for (const TrackAsset* u : same)
            for (auto& c : u->clips) clips.push_back(&c);
        // Stable, so of two clips with equal starts the one from the later track comes last, and
        // sampling from the back picks it.
        std::stable_sort(clips.begin(), clips.end(),
                         [](const TimelineClip* a, const TimelineClip* b) { return a->start < b->start; });
        Graph::Motion m;
        m.object = obj;
        m.camera = obj->GetComponent<Camera>();
        glm::vec3 pos = t->restPosition ? *t->restPosition : obj->transform().localPosition;
        float size = t->restSize ? *t->restSize : (m.camera ? m.camera->orthographicSize : 0.0f);
        // The value a channel has reached when the next clip begins (a clip still easing is
        // cut at that point).
        for (const TimelineClip* c : clips) {
            if (c->position) {
                if (!m.position.empty()) {
                    auto& s = m.position.back();
                    // Example: a clip from x = 0 to 8 starts at 0 and lasts 4. If the next starts
                    // at 1, k is 0.25 and it eases on from x = 2. After a gap k is clamped to 1,
                    // giving the full 8. A clip without duration counts as finished at once.
                    double k = s.duration > 0 ? std::clamp((c->start - s.start) / s.duration, 0.0, 1.0) : 1.0;
                    pos = Lerp(s.from, s.to, k);
                }
                m.position.push_back({c->start, c->duration, pos, *c->position});
            }
            if (c->size && m.camera) {
                if (!m.size.empty()) {
                    auto& s = m.size.back();
                    double k = s.duration > 0 ? std::clamp((c->start - s.start) / s.duration, 0.0, 1.0) : 1.0;
                    size = Lerp(s.from, s.to, k);
                }
                m.size.push_back({c->start, c->duration, size, *c->size});
            }
        }
        // An object whose clips set neither channel gets no motion, so Evaluate leaves it alone.
        if (m.position.empty() && m.size.empty()) continue;
        g->motions.push_back(std::move(m));
    }
    for (auto& a : g->anims)
        std::stable_sort(a.clips.begin(), a.clips.end(),
                         [](const TimelineClip* x, const TimelineClip* y) { return x->start < y->start; });
    std::stable_sort(g->sounds.begin(), g->sounds.end(),
                     [](const TimelineClip* x, const TimelineClip* y) { return x->start < y->start; });
    std::stable_sort(g->markers.begin(), g->markers.end(),
                     [](const TimelineMarker* x, const TimelineMarker* y) { return x->time < y->time; });
    graph_ = std::move(g);
}

void PlayableDirector::Play() {
    if (state_ == PlayState::Playing) return;
    if (state_ == PlayState::Paused) {
        state_ = PlayState::Playing;
        return;
    }
    BuildGraph();
    state_ = PlayState::Playing;
    // Set before Evaluate, because an object activated there may call SetTime, which clears it.
    firstStep_ = true;
    // Shows the state at the current time right away. Markers at exactly this time wait for the
    // first Advance.
    Evaluate(time_);
}

void PlayableDirector::Pause() {
    if (state_ != PlayState::Playing) return;
    // Ends the marker firing of a step under way, even if Resume follows within the same callback.
    ++epoch_;
    state_ = PlayState::Paused;
}

void PlayableDirector::Resume() {
    if (state_ == PlayState::Paused) state_ = PlayState::Playing;
}

void PlayableDirector::Stop() {
    ++epoch_;
    graph_.reset();
    state_ = PlayState::Stopped;
    time_ = 0;
    firstStep_ = false;
}

void PlayableDirector::SetTime(double t) {
    ++epoch_;
    // Negative times become 0, but there is no upper limit. Past the duration, Advance finds no
    // way forward and holds.
    time_ = std::max(0.0, t);
    // After a jump to 5 a marker at exactly 5 doesn't fire, since the next step covers only later
    // times. A time set while stopped differs: Play sets the flag again, so that marker fires.
    firstStep_ = false;
    if (graph_) Evaluate(time_);
}

void PlayableDirector::Advance(double dt) {
    if (state_ != PlayState::Playing || !graph_) return;
    double end = duration();
    double from = time_;
    bool inclusive = firstStep_;
    firstStep_ = false;
    // A negative step counts as 0. From 9.9 with a step of 0.3 and a duration of 10, the time
    // becomes 10, and the steps after it find nothing left.
    double to = std::min(from + std::max(0.0, dt), end);
    // The limit can only shorten the step: from 3 toward 3.1, a limit of 2 gives 3 and a limit of
    // 9 gives 3.1.
    if (advanceLimit) to = std::max(from, std::min(to, advanceLimit(from, to)));
    // The first step passes even with zero length, so that markers at the start time fire.
    if (to <= from && !inclusive) return;  // holding the last frame
    // Stored before anything is called, so callbacks read the new time and a jump made by one
    // isn't overwritten.
    time_ = to;
    uint64_t epoch = epoch_;
    Evaluate(to);
    // A SetTime made during Evaluate samples its own time, but the outer pass then carries on with
    // the old one; hence the second pass.
    if (epoch_ != epoch) {
        // An activated object jumped or stopped the director while it was evaluated: show the
        // new time and fire nothing of the old step.
        if (graph_) Evaluate(time_);
        return;
    }
    FireBetween(from, to, inclusive);
}

// Spans come grouped by object, not sorted by time, and objects that are gone are left out.
std::vector<PlayableDirector::ActivationSpan> PlayableDirector::LiveActivations() const {
    std::vector<ActivationSpan> out;
    if (!graph_) return out;
    for (const auto& a : graph_->activations) {
        GameObject* obj = a.object.get();
        if (!obj) continue;
        for (const TimelineClip* c : a.clips) out.push_back({obj, c->start, c->end()});
    }
    return out;
}

// Returns copies, so the result stays usable after Stop.
std::vector<TimelineMarker> PlayableDirector::LiveMarkers() const {
    std::vector<TimelineMarker> out;
    if (graph_)
        for (const TimelineMarker* m : graph_->markers) out.push_back(*m);
    return out;
}

void PlayableDirector::FireBetween(double from, double to, bool inclusive) {
    uint64_t epoch = epoch_;
    // The start is open after the first step, so a marker at 1.5 fires in the step from 1.0 to 1.5
    // and not again in the step from 1.5 to 2.0.
    auto passed = [&](double t) { return (inclusive ? t >= from : t > from) && t <= to; };
    if (audioOutput)
        for (const TimelineClip* c : graph_->sounds)
            if (passed(c->start) && !c->sound.empty()) audioOutput(c->sound);
    // Copy first: a receiver may stop the director and drop the graph.
    std::vector<TimelineMarker> due;
    for (const TimelineMarker* m : graph_->markers)
        if (passed(m->time)) due.push_back(*m);
    for (const TimelineMarker& m : due) {
        if (markerReceiver) markerReceiver(m);
        // Checked after each receiver: once one has stopped, paused, jumped or rebuilt the
        // director, the rest of the list belongs to an old step.
        if (epoch_ != epoch) return;
    }
}

// Needs a graph; callers check for one or build it first.
void PlayableDirector::Evaluate(double t) {
    Graph& g = *graph_;
    for (auto& a : g.activations) {
        GameObject* obj = a.object.get();
        if (!obj) continue;
        bool inside = false;
        for (const TimelineClip* c : a.clips)
            if (t >= c->start && t < c->end()) {
                inside = true;
                break;
            }
        // Called only on a change, so an object isn't activated again on every frame.
        if (obj->activeSelf() != inside) obj->SetActive(inside);
    }
    for (auto& a : g.anims) {
        Animator* anim = a.animator.get();
        if (!anim) continue;
        int found = -1;
        // No break: the last match wins, which is the clip that started latest. With clips from 0
        // to 3 and from 2 to 5, time 2.5 picks the second.
        for (int i = 0; i < static_cast<int>(a.clips.size()); ++i)
            if (t >= a.clips[i]->start && t < a.clips[i]->end()) found = i;
        if (found == a.current) continue;
        if (found >= 0) {
            anim->Play(a.clips[found]->state, 0.1f);
        } else if (anim->runtimeAnimatorController) {
            anim->Play(anim->runtimeAnimatorController->defaultState, 0.1f);
        }
        a.current = found;
    }
    for (auto& m : g.motions) {
        GameObject* obj = m.object.get();
        if (!obj) continue;
        // Searches from the back for the latest segment already started. Past its end k stays 1,
        // so the value holds until the next one; before the first segment the channel takes that
        // segment's starting value.
        auto sample = [t](const auto& segs, auto& out) {
            for (auto it = segs.rbegin(); it != segs.rend(); ++it)
                if (it->start <= t) {
                    double k = it->duration > 0 ? std::clamp((t - it->start) / it->duration, 0.0, 1.0) : 1.0;
                    out = Lerp(it->from, it->to, k);
                    return;
                }
            if (!segs.empty()) out = segs.front().from;
        };
        if (!m.position.empty()) sample(m.position, obj->transform().localPosition);
        if (!m.size.empty())
            if (Camera* cam = m.camera.get()) sample(m.size, cam->orthographicSize);
    }
}

}  // namespace kemora
