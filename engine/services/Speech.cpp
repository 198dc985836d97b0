/*
 * Routes text to be spoken through one process-wide backend slot, behind a switch that starts off.
 * Say checks the switch and passes on to SayAlways, which strips markup, picks language and volume
 * and hands the words to the backend. Attach ties this to the frame loop and to focus changes in
 * the UI.
 */
#include "engine/services/Speech.h"

#include "engine/ui/EventSystem.h"

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/RichText.h"

namespace kemora {

std::unique_ptr<SpeechBackend> MakeEspeakSpeech();  // EspeakSpeech.cpp (desktop builds)
std::unique_ptr<SpeechBackend> MakeWebSpeech();     // platform/web/WebSpeech.cpp

namespace {
std::unique_ptr<SpeechBackend>& Slot() {
    static std::unique_ptr<SpeechBackend> backend = std::make_unique<RecordingSpeech>();
    return backend;
}
bool& Enabled() {
    static bool on = false;
    return on;
}
}  // namespace

void RecordingSpeech::Speak(const std::string& text, const std::string& language, float volume, bool interrupt) {
    said.push_back({text, language, volume, interrupt});
    if (log_) Log::Info("SPEECH: " + language + ": " + text);
}

namespace {
// The widget the keys moved to says what it is (at once, over what was said); the UI calls this
// without knowing the service.
void SayFocused(const std::string& label) { Speech::Say(label, Speech::kInterrupt); }
}  // namespace

void Speech::SetBackend(std::unique_ptr<SpeechBackend> backend) {
    EventSystem::onFocusLabel = SayFocused;
    // The outgoing backend is cancelled before the assignment below destroys it.
    if (Slot()) Slot()->Cancel();
    // A null argument becomes a fresh recorder, so the slot is never left empty; the other methods
    // dereference it unchecked.
    Slot() = backend ? std::move(backend) : std::make_unique<RecordingSpeech>();
}

SpeechBackend& Speech::backend() { return *Slot(); }

std::unique_ptr<SpeechBackend> Speech::MakeDefault(bool headless) {
#if defined(__EMSCRIPTEN__)
    (void)headless;
    return MakeWebSpeech();
#else
    if (!headless)
        if (auto espeak = MakeEspeakSpeech()) return espeak;
    return std::make_unique<RecordingSpeech>(true);
#endif
}

void Speech::Attach(World& world) {
    // The hook looks the slot up each frame, so a backend set later is polled without attaching
    // again.
    world.AddHook(FramePhase::Input, [] { Slot()->Poll(); });
    EventSystem::onFocusLabel = SayFocused;
}

bool Speech::enabled() { return Enabled(); }

void Speech::SetEnabled(bool on) {
    if (Enabled() == on) return;
    Enabled() = on;
    if (!on) Slot()->Cancel();
}

std::string Speech::Spoken(const std::string& text) {
    return SpokenWords(StripRichText(text));
}

std::string Speech::Language() {
    const std::string& name = Localization::currentLanguage();
    // Matches by name but returns the code; a name not in the list gives "vi".
    for (const auto& l : Localization::languages())
        if (l.name == name) return l.code;
    return "vi";
}

void Speech::SayAlways(const std::string& text, bool interrupt) {
    std::string words = Spoken(text);
    // Text that is empty once stripped returns here, so even with interrupt it does not cut off
    // current speech.
    if (words.empty()) return;
    Mixer& mixer = AudioSystem::mixer();
    // The two volumes multiply: voices 0.5 under master 0.8 speaks at 0.4.
    float volume = mixer.busVolume(kBusVoices) * mixer.masterVolume();
    Slot()->Speak(words, Language(), volume, interrupt);
}

void Speech::Say(const std::string& text, bool interrupt) {
    if (Enabled()) SayAlways(text, interrupt);
}

bool Speech::Busy() { return Enabled() && Slot()->Busy(); }

void Speech::Cancel() { Slot()->Cancel(); }

}  // namespace kemora
