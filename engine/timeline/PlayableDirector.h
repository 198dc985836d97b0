// Plays one TimelineAsset on the scene. States: stopped (no playable graph), playing, paused.
//
//  - Play(): when stopped, builds the graph from the tracks that are not muted now and plays
//    from the current time; when paused, resumes; when playing, keeps playing.
//  - Stop(): drops the graph and puts the time back to 0; objects keep their last state.
//  - Pause() holds the time and the evaluated state; Resume() goes on.
//  - SetTime() jumps: markers and sound starts between the old and new time do not fire.
//  - While playing and enabled (and active), the time advances in the Timeline frame phase by
//    the frame's scaled step; markers whose time falls in (previous, now] fire once each, in
//    time order ([start, now] on the first step after the graph was built). A marker that
//    stops, pauses, jumps or rebuilds the director ends that step's firing.
//  - At the end of the asset the director holds its last frame: the time stays at the
//    duration, the state stays playing and nothing fires again.
//  - Holding: `advanceLimit` may cap how far a step goes; a step capped at the current time
//    leaves the clock stopped (nothing advances, nothing fires) while the rest of the scene goes
//    on. Markers and clips keep their timeline times. `speed` multiplies the frame step.
//  - Muting changes reach playback only when the graph is built again (Play after Stop).
//  - Activation tracks drive their objects while the graph exists: active inside a clip of any
//    live track bound to the object, inactive outside. Animation tracks play the clip's state
//    when a clip is entered and the bound Animator's default state when the last clip is left.
//    Transform tracks ease from the value before a clip to the clip's value over its duration.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/timeline/TimelineAsset.h"

namespace kemora {

class Animator;
class Camera;
class GameObject;

enum class PlayState { Stopped, Playing, Paused };

class PlayableDirector : public Component {
public:
    PlayableDirector();
    ~PlayableDirector() override;

    // None means "not a timeline": group operations of the game skip it.
    std::shared_ptr<TimelineAsset> playableAsset;
    // Where track bindings are looked up by name (the object and everything below it,
    // inactive included); names not found there are looked up among the scene's active objects.
    Ref<GameObject> bindingRoot;
    // Receives every marker that fires (the operation name and its argument).
    std::function<void(const TimelineMarker&)> markerReceiver;
    // Plays a sound of an audio track by name.
    std::function<void(const std::string&)> audioOutput;
    // Called just before a graph is built (a scene can create the bound objects lazily here).
    std::function<void(PlayableDirector&)> onBeforeBuild;

    // The latest timeline time a step from `from` toward `to` may reach (none: no cap).
    std::function<double(double from, double to)> advanceLimit;
    double speed = 1.0;

    // A clip of a live activation track and the object it drives.
    struct ActivationSpan {
        GameObject* object;
        double start, end;
    };
    std::vector<ActivationSpan> LiveActivations() const;
    // The live markers' times and operations, by time.
    std::vector<TimelineMarker> LiveMarkers() const;

    void Play();
    void Pause();
    void Resume();
    void Stop();
    double time() const { return time_; }
    void SetTime(double t);
    PlayState state() const { return state_; }
    bool hasGraph() const { return graph_ != nullptr; }
    double duration() const { return playableAsset ? playableAsset->Duration() : 0; }
    // An explicit binding for a name, ahead of the lookup under bindingRoot.
    void SetBinding(const std::string& name, GameObject* object);
    GameObject* ResolveBinding(const std::string& name) const;
    // Tracks taking part in the current graph (empty when stopped).
    std::vector<const TrackAsset*> LiveTracks() const;

    // One frame of playback by dt seconds (the frame hook calls it with the scaled step).
    void Advance(double dt);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Graph;
    void BuildGraph();
    void Evaluate(double t);
    void FireBetween(double from, double to, bool inclusive);

    std::unique_ptr<Graph> graph_;
    std::map<std::string, Ref<GameObject>> bindings_;
    PlayState state_ = PlayState::Stopped;
    double time_ = 0;
    bool firstStep_ = false;
    uint64_t epoch_ = 0;  // moves on with every stop, pause, jump and build
    int hook_ = 0;
};

}  // namespace kemora
