// A timeline asset: root tracks (some of them groups holding child tracks), each with a muted
// flag, clips on a time line and markers that call a named operation when playback passes them.
// Pure data; a PlayableDirector plays it. Tracks name the object they drive ("binding"); the
// director resolves that name to an object when it builds its playable graph.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kemora {

enum class TrackType {
    Group,       // holds child tracks; its name selects a branch
    Activation,  // the bound object is active inside a clip, inactive outside
    Animation,   // the bound object's Animator plays the clip's state while inside a clip
    Audio,       // the clip's sound is played by name when playback passes the clip's start
    Transform,   // the bound object moves to keyed positions; a bound Camera gets keyed sizes
    Marker       // markers call a named operation of the director's receiver
};

const char* TrackTypeName(TrackType type);

// The single optional argument of a marker: a number, a text, or nothing.
struct MarkerArgument {
    enum class Kind { None, Number, Text } kind = Kind::None;
    double number = 0;
    std::string text;
    static MarkerArgument Number(double v) { return {Kind::Number, v, {}}; }
    static MarkerArgument Text(std::string v) { return {Kind::Text, 0, std::move(v)}; }
};

struct TimelineMarker {
    double time = 0;
    std::string operation;
    MarkerArgument argument;
};

struct TimelineClip {
    double start = 0;
    double duration = 0;
    std::string state;                   // Animation: the state to play
    std::string sound;                   // Audio: the sound name
    std::optional<glm::vec3> position;   // Transform: the position reached at the clip's end
    std::optional<float> size;           // Transform: the camera size reached at the clip's end
    double end() const { return start + duration; }
};

class TrackAsset {
public:
    TrackAsset(TrackType type, std::string name) : type(type), name(std::move(name)) {}

    TrackType type;
    std::string name;
    bool muted = false;
    std::string binding;  // name of the driven object (not used by groups and marker tracks)
    // Transform tracks: where the bound object rests before the first clip.
    std::optional<glm::vec3> restPosition;
    std::optional<float> restSize;
    std::vector<TimelineClip> clips;
    std::vector<TimelineMarker> markers;

    TrackAsset* parent() const { return parent_; }
    const std::vector<std::unique_ptr<TrackAsset>>& children() const { return children_; }
    TrackAsset& AddChild(TrackType type, std::string name);
    // Muted itself or through a muted group above it.
    bool IsEffectivelyMuted() const;
    // The latest clip end or marker time on this track and below.
    double EndTime() const;

private:
    friend class TimelineAsset;
    TrackAsset* parent_ = nullptr;
    std::vector<std::unique_ptr<TrackAsset>> children_;
};

class TimelineAsset {
public:
    std::string name;
    // The asset's end in seconds; 0 means "the end of the last clip or marker".
    double duration = 0;

    TrackAsset& AddTrack(TrackType type, std::string name);
    const std::vector<std::unique_ptr<TrackAsset>>& tracks() const { return tracks_; }
    // Root group tracks in track order.
    std::vector<TrackAsset*> GroupTracks() const;
    // The first root group with that name, or none.
    TrackAsset* FindGroup(std::string_view name) const;
    // Plays only that group: its child tracks unmuted, every other group's muted (the change
    // reaches what plays when the graph is built again). False, and nothing changed, when
    // there is no such group.
    bool SoloGroup(std::string_view name);
    // Every non-group track, depth first in track order.
    std::vector<TrackAsset*> LeafTracks() const;
    double Duration() const;

private:
    std::vector<std::unique_ptr<TrackAsset>> tracks_;
};

}  // namespace kemora
