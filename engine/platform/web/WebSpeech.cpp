// The browser's speech: each utterance goes to the Web Speech API through web/kemora-lib.js
// (kemora_speech_*), which keeps the page's own queue; the game asks it whether it still speaks.
#include <memory>
#include <string>

#include "engine/services/Speech.h"

extern "C" {
void kemora_speech_speak(const char* text, const char* language, float volume, int interrupt);
void kemora_speech_cancel();
int kemora_speech_busy();
}

namespace kemora {

namespace {
class WebSpeech : public SpeechBackend {
public:
    void Speak(const std::string& text, const std::string& language, float volume, bool interrupt) override {
        kemora_speech_speak(text.c_str(), language.c_str(), volume, interrupt ? 1 : 0);
    }
    void Cancel() override { kemora_speech_cancel(); }
    bool Busy() const override { return kemora_speech_busy() != 0; }
    const char* name() const override { return "web-speech"; }
};
}  // namespace

std::unique_ptr<SpeechBackend> MakeWebSpeech() { return std::make_unique<WebSpeech>(); }

}  // namespace kemora
