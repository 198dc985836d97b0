// The music's fades between scenes: the menu music rises from silence when the menu starts or
// comes back (home from a level, the story's end, a memory run's end) and sinks to silence
// (then stops) when a level begins, instead of cutting. A fade-in over a fade-out rises from
// where the music is. Runs on real time, so a
// paused game or a headless run's steps change nothing else; the source's own volume comes back
// once a fade-out has stopped it.
#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class AudioSource;

class MusicFade : public Component {
public:
    static constexpr float kSeconds = 0.8f;

    void FadeIn(AudioSource& source, float volume);  // the caller starts the source
    void FadeOut(AudioSource& source);  // a silent or stopped source stops at once
    bool fading() const { return duration_ > 0; }
    void Update() override;
    // Called once a fade-out has stopped its source (at the end, or at once for a silent one).
    std::function<void(AudioSource&)> stopped;

private:
    Ref<AudioSource> source_;
    float from_ = 0, to_ = 0, elapsed_ = 0, duration_ = 0, restore_ = 0;
    bool stopAtEnd_ = false;
};

}  // namespace kemora
