// Headless audio device: mixes in fixed chunks so voice timing matches a real device.
#include "engine/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace kemora {

namespace {
// Update turns elapsed seconds into whole frames, mixes them chunk by chunk into a scratch buffer
// read only for its peak, then collects finished voices. The listener set in the constructor
// stamps each recorded play with time_, which Update advances before mixing.
constexpr int kChunk = 512;
}

NullAudioDevice::NullAudioDevice(int sampleRate) : AudioDevice(sampleRate) {
    scratch_.resize(kChunk * 2);
    mixer_->SetPlayListener([this](const AudioClip& clip, const PlayOptions& o) {
        plays_.push_back({clip.name(), o.volume, o.pitch, o.loop, time_});
    });
}

void NullAudioDevice::Update(double dt) {
    if (dt <= 0) return;
    time_ += dt;
    // At 44100 Hz, 0.01001 s is 441.441 frames: 441 are mixed and 0.441 is carried, so short
    // updates do not drift.
    double exact = dt * sampleRate() + carry_;
    auto frames = static_cast<long long>(std::floor(exact));
    carry_ = exact - double(frames);
    peak_ = 0;
    while (frames > 0) {
        int n = int(std::min<long long>(frames, kChunk));
        mixer_->Mix(scratch_.data(), n);
        for (int i = 0; i < n * 2; ++i) peak_ = std::max(peak_, std::abs(scratch_[size_t(i)]));
        frames -= n;
    }
    mixer_->Collect();
}

}  // namespace kemora
