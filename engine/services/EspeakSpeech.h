// The desktop's speech: libespeak-ng synthesises each utterance on a worker thread into samples
// that play on the mixer's voices group (so the player's voices volume and the sound switch
// apply as to the talking sounds). A new utterance that interrupts drops the one sounding and
// those waiting; the others follow one after another.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/Speech.h"

namespace kemora {

// Synthesises `text` in `language` ("vi", "en") with espeak-ng into 16-bit mono samples at
// `sampleRate` (espeak-ng's own rate). False, with `why`, when espeak-ng cannot start or has
// no voice for the language.
bool EspeakSynthesize(const std::string& text, const std::string& language, std::vector<std::int16_t>& samples,
                      int& sampleRate, std::string& why);

// The backend, or nullptr (with a log line) when espeak-ng cannot start.
std::unique_ptr<SpeechBackend> MakeEspeakSpeech();

}  // namespace kemora
