// Self-voicing: the game reads its lines, questions, answers and focused buttons aloud.
//
//   Speech::SetEnabled(true);                   // the player's setting (the game restores it)
//   Speech::Say("Minh: Chào em", Speech::kInterrupt);   // drops what was being said first
//   Speech::Say("Câu hỏi...", Speech::kQueue);  // after what is being said
//   if (Speech::Busy()) ...                     // something is still being said
//
// Words go to one process-wide backend: espeak-ng on a desktop (its samples play on the
// mixer's voices group, so the voices volume and the sound switch apply), the browser's
// Web Speech API in the web build, and a recording backend for tests and headless runs. The
// language is the game's current one ("vi", "en"); rich-text markup is never read out.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace kemora {

class World;

class SpeechBackend {
public:
    virtual ~SpeechBackend() = default;
    // Starts saying `text` in `language` (a code: "vi", "en") at `volume` (0..1), after what is
    // being said, or at once with what was said or waiting dropped when `interrupt`.
    virtual void Speak(const std::string& text, const std::string& language, float volume, bool interrupt) = 0;
    // Drops everything said or waiting.
    virtual void Cancel() = 0;
    // Whether something is being said or waits to be.
    virtual bool Busy() const = 0;
    // Called once a frame on the main thread (a backend that synthesises off the main thread
    // hands its finished sound to the mixer here).
    virtual void Poll() {}
    virtual const char* name() const = 0;
};

// Keeps every utterance: the words a run sent to the synthesiser, in order.
class RecordingSpeech : public SpeechBackend {
public:
    struct Utterance {
        std::string text;
        std::string language;
        float volume = 1.0f;
        bool interrupt = false;
    };
    // With `logLines`, each utterance is also logged ("SPEECH: vi: ..."): a headless run shows
    // what it would have said.
    explicit RecordingSpeech(bool logLines = false) : log_(logLines) {}
    void Speak(const std::string& text, const std::string& language, float volume, bool interrupt) override;
    void Cancel() override { ++cancels; }
    // A recording backend says nothing aloud; `speaking` lets a test play a long utterance.
    bool Busy() const override { return speaking; }
    const char* name() const override { return "recording"; }

    std::vector<Utterance> said;
    int cancels = 0;
    bool speaking = false;

private:
    bool log_;
};

class Speech {
public:
    static constexpr bool kInterrupt = true;
    static constexpr bool kQueue = false;

    // The backend every utterance goes to (the speech layer owns it); nullptr goes back to a
    // silent recording one.
    static void SetBackend(std::unique_ptr<SpeechBackend> backend);
    static SpeechBackend& backend();
    // The best backend this build has: espeak-ng on a desktop with a window, the browser's
    // speech in the web build, otherwise (or when espeak-ng cannot start) a recording one that
    // logs each utterance.
    static std::unique_ptr<SpeechBackend> MakeDefault(bool headless);
    // Polls the backend once a frame (the app installs it on its world).
    static void Attach(World& world);

    // The player's self-voicing switch; turning it off stops what is being said.
    static bool enabled();
    static void SetEnabled(bool on);

    // Says `text` in the current language when self-voicing is on (markup stripped; an empty
    // text says nothing). The volume is the mixer's voices volume under its master volume.
    static void Say(const std::string& text, bool interrupt);
    // Says `text` whether or not self-voicing is on (the switch announcing itself).
    static void SayAlways(const std::string& text, bool interrupt);
    static bool Busy();
    static void Cancel();
    // The language code words are spoken in now: the current language's ("vi", "en").
    static std::string Language();
    // What is said for a text: markup dropped, runs of white space made one space, trimmed.
    static std::string Spoken(const std::string& text);
};

}  // namespace kemora
