// Memory and mixing cost of long music played from its file: a ten-minute stereo OGG Vorbis
// track (made here with sox) is loaded and mixed from start to end through the mixer, in a child
// process each, so each row's peak resident size (getrusage) is its own. The baseline row loads
// the short effects only. Run: build/bench/bench_streamed_music [seconds]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

using namespace kemora;

namespace {

constexpr int kRate = 48000;

struct Result {
    double peakMiB = 0, mixSeconds = 0, playedSeconds = 0;
    int voices = 0;
};

// Mixes `voices` players of the clip to the end of the track (or `seconds`, the shorter).
Result Play(const std::string& path, int voices, double seconds) {
    Result r;
    r.voices = voices;
    auto clip = path.empty() ? nullptr : AudioClip::Load(path, kRate);
    if (!path.empty() && !clip) std::exit(2);
    if (clip) {
        Mixer mixer(kRate);
        std::vector<VoiceId> ids;
        for (int i = 0; i < voices; ++i) ids.push_back(mixer.Play(clip, {.volume = 0.3f}));
        std::vector<float> out(2 * 1024);
        const auto start = std::chrono::steady_clock::now();
        std::size_t frames = 0;
        while (mixer.IsPlaying(ids.front()) && double(frames) < seconds * kRate) {
            mixer.Mix(out.data(), 1024);
            frames += 1024;
        }
        r.mixSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.playedSeconds = double(frames) / kRate;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    r.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return r;
}

Result InChild(const std::string& path, int voices, double seconds) {
    int pipes[2];
    if (pipe(pipes) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipes[0]);
        const Result r = Play(path, voices, seconds);
        if (write(pipes[1], &r, sizeof r) != ssize_t(sizeof r)) _exit(1);
        _exit(0);
    }
    close(pipes[1]);
    Result r;
    if (read(pipes[0], &r, sizeof r) != ssize_t(sizeof r)) r.peakMiB = -1;
    close(pipes[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    Log::SetConsole(false);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    char tmpl[] = "/tmp/kemora-bench-music-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/sounds");
    const std::string track = dir + "/sounds/long_music.ogg";
    const std::string cmd = "sox -n -r 48000 -c 2 " + track + " synth " + std::to_string(int(seconds)) +
                            " pinknoise vol 0.3 > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "sox with Vorbis is needed (tools/deps.sh installs it)\n");
        return 1;
    }
    const double decodedMiB = seconds * kRate * 2 * 2 / 1048576.0;
    std::printf("Track: %d s stereo 48 kHz OGG Vorbis, %.1f MiB on disk; decoded whole it would take %.1f MiB "
                "(the per-clip cap is %.0f MiB)\n\n",
                int(seconds), double(std::filesystem::file_size(track)) / 1048576.0, decodedMiB,
                double(AudioClip::kMaxClipBytes) / 1048576.0);
    std::printf("| Row | Voices | Played (s) | Mix CPU (s) | CPU per played second (ms) | Peak RSS (MiB) |\n");
    std::printf("|---|---|---|---|---|---|\n");
    struct Case {
        const char* name;
        std::string path;
        int voices;
    };
    const Case cases[] = {{"baseline (no track)", "", 0}, {"streamed", track, 1}, {"streamed, 4 voices", track, 4}};
    for (const Case& c : cases) {
        const Result r = InChild(c.path, c.voices, seconds);
        std::printf("| %s | %d | %.0f | %.2f | %.3f | %.1f |\n", c.name, r.voices, r.playedSeconds, r.mixSeconds,
                    r.playedSeconds > 0 ? 1000.0 * r.mixSeconds / r.playedSeconds : 0.0, r.peakMiB);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
