/*
 * Moves one source's volume in a straight line from from_ to to_, and a duration_ above zero means
 * that a fade is running. FadeIn and FadeOut set up the run and Update carries it on, so a later
 * call takes over from the one under way.
 */
#include "game/sound/MusicFade.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace kemora {

void MusicFade::FadeIn(AudioSource& source, float volume) {
    const bool sinking = source_.get() == &source && fading() && stopAtEnd_ && source.isPlaying();
    source_ = &source;
    from_ = sinking ? source.volume() : 0.0f;
    to_ = restore_ = volume;
    elapsed_ = 0;
    // Shortens the fade by the part already risen: from 0.25 to a volume of 0.5 takes half of
    // kSeconds, 0.4 s.
    duration_ = kSeconds * (volume > 0 ? std::clamp(1.0f - from_ / volume, 0.0f, 1.0f) : 1.0f);
    stopAtEnd_ = false;
    source.SetVolume(from_);
    if (duration_ <= 0) source.SetVolume(volume);
}

void MusicFade::FadeOut(AudioSource& source) {
    const float now = source_.get() == &source && fading() && !stopAtEnd_ ? restore_ : source.volume();
    if (!source.isPlaying() || source.volume() <= 0.0f) {
        source.Stop();
        source.SetVolume(now);
        duration_ = 0;
        if (stopped) stopped(source);
        return;
    }
    source_ = &source;
    restore_ = now;
    from_ = source.volume();
    to_ = 0.0f;
    elapsed_ = 0;
    duration_ = kSeconds;
    stopAtEnd_ = true;
}

void MusicFade::Update() {
    AudioSource* s = source_.get();
    if (!fading() || !s) return;
    elapsed_ += world().time().unscaledDeltaTime;
    const float t = std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
    s->SetVolume(from_ + (to_ - from_) * t);
    if (t < 1.0f) return;
    duration_ = 0;
    if (stopAtEnd_) {
        // Stops before the volume comes back, or the music would be heard at full level for a
        // moment.
        s->Stop();
        s->SetVolume(restore_);
        if (stopped) stopped(*s);
    }
}

}  // namespace kemora
