// Sound files are checked before SDL or Vorbis see them: each hostile file is refused with a
// reason (no huge allocation, no decode of nothing); a good tiny file still plays; long and
// many-channel sounds play within the per-clip cap or are refused, and the checker agrees.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"

namespace kemora {
namespace {

// Builds a WAV file in memory. The data chunk's size field comes from declared, not from
// data.size(), so a row can make the header disagree with the bytes that follow. Integers are
// copied in host byte order, which matches the format only on a little-endian machine.
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
                uint32_t declared) {
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    std::string fmt = u16(format) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) +
                      u16(uint16_t(channels * bits / 8)) + u16(bits);
    std::string body = "WAVEfmt " + u32(uint32_t(fmt.size())) + fmt + "data" + u32(declared) + data;
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

TEST(AudioClipChecks, HostileFilesAreRefusedWithAReason) {
    const std::string pcm(200, '\1');
    struct Row {
        const char* name;
        std::string bytes;
    };
    // The first row declares almost 4 GB but carries 200 bytes. The Ogg row passes the length 6
    // because its literal holds a zero byte, which would otherwise end the string after "OggS".
    const Row rows[] = {
        {"data chunk promising gigabytes", Wav(1, 2, 48000, 16, pcm, 0xFFFFFF00u)},
        {"one byte of 16-bit samples", Wav(1, 1, 22050, 16, "\x7f", 1)},
        {"no samples", Wav(1, 1, 22050, 16, "", 0)},
        {"ADPCM", Wav(2, 1, 22050, 4, pcm, uint32_t(pcm.size()))},
        {"a million channels", Wav(1, 65535, 22050, 16, pcm, uint32_t(pcm.size()))},
        {"rate of 1 Hz", Wav(1, 1, 1, 16, pcm, uint32_t(pcm.size()))},
        {"OGG header with no stream", std::string("OggS\0\2", 6) + std::string(40, '\0')},
        {"not a sound", "hello"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh for each row, so a reason left by an earlier file can't satisfy the check.
        std::string why;
        EXPECT_EQ(AudioClip::Decode("x", row.bytes, 48000, why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    auto clip = AudioClip::Decode("x", Wav(1, 1, 22050, 16, pcm, uint32_t(pcm.size())), 48000, why);
    ASSERT_NE(clip, nullptr) << why;
    EXPECT_EQ(clip->channels(), 1);
    // 200 bytes of mono 16-bit sound are 100 samples, about 4.5 ms at 22050 Hz. Timing them at
    // 48000 Hz would give about 2.1 ms, outside the 1 ms tolerance.
    EXPECT_NEAR(clip->length(), 100.0 / 22050.0, 1e-3);
}

}  // namespace
}  // namespace kemora

namespace kemora {
namespace {

std::string Pcm16(size_t samples) {
    std::string data(samples * 2, '\0');
    for (size_t i = 0; i < samples; ++i) {
        const auto v = int16_t(8000 * ((i / 50) % 2 ? 1 : -1));
        std::memcpy(&data[i * 2], &v, 2);
    }
    return data;
}

// The CRC of an Ogg page (polynomial 0x04C11DB7, no reflection), for a page rewritten by hand.
uint32_t OggCrc(const std::string& page) {
    uint32_t crc = 0;
    for (unsigned char c : page) {
        crc ^= uint32_t(c) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Makes the last page of an Ogg stream claim `frames` samples in all, with a valid CRC.
std::string ClaimOggLength(std::string ogg, uint64_t frames) {
    const size_t last = ogg.rfind("OggS");
    EXPECT_NE(last, std::string::npos);
    std::memcpy(&ogg[last + 6], &frames, 8);
    std::memset(&ogg[last + 22], 0, 4);
    const auto segments = size_t(uint8_t(ogg[last + 26]));
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += uint8_t(ogg[last + 27 + i]);
    const uint32_t crc = OggCrc(ogg.substr(last, 27 + segments + body));
    std::memcpy(&ogg[last + 22], &crc, 4);
    return ogg;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Long, many-channel and high-rate sounds: each is either played within the cap (folded to
// stereo at the mixer's rate) or refused from its header, before any sample is decoded, with the
// size it would take; `--check-content` says the same of the same file.
TEST(AudioClipChecks, CraftedSoundsArePlayedWithinTheCapOrRefused) {
    char tmpl[] = "/tmp/kemora-sounds-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string eight = dir + "/eight.ogg";
    const std::string sox = "sox -n -r 192000 -c 8 " + eight + " synth 2 sine 440 > /dev/null 2>&1";
    ASSERT_EQ(std::system(sox.c_str()), 0) << "sox with Vorbis (tools/deps.sh installs it)";
    const std::string ogg = ReadAll(eight);
    const std::string longOgg = dir + "/long.ogg";
    const std::string soxLong = "sox -n -r 48000 -c 2 " + longOgg + " synth 60 sine 440 > /dev/null 2>&1";
    ASSERT_EQ(std::system(soxLong.c_str()), 0);
    struct Row {
        const char* name;
        std::string bytes;
        double seconds;  // 0: refused
        bool streamed;
        const char* why;
    };
    const Row rows[] = {
        {"8-channel 192 kHz WAV, 6 s", Wav(1, 8, 192000, 16, Pcm16(8 * 192000 * 6), 8 * 192000 * 6 * 2), 6.0, false, ""},
        {"8-channel 192 kHz Ogg, 2 s", ogg, 2.0, false, ""},
        {"8-channel 192 kHz Ogg claiming 599 s", ClaimOggLength(ogg, 599ull * 192000), 599.0, true, ""},
        {"stereo 48 kHz Ogg, 60 s", ReadAll(longOgg), 60.0, true, ""},
        {"stereo 8 kHz WAV, 200 s", Wav(1, 2, 8000, 8, std::string(2 * 8000 * 200, '\x80'), 2 * 8000 * 200), 0, false,
         "would take 37 MiB as played (2 channels x 48000 Hz x 200 s), more than the 32 MiB a sound may take; only OGG "
         "Vorbis is streamed"},
        {"mono 8 kHz WAV, 300 s", Wav(1, 1, 8000, 16, Pcm16(8000 * 300), 8000 * 300 * 2), 300.0, false, ""},
        {"mono 8 kHz WAV, 400 s", Wav(1, 1, 8000, 16, Pcm16(8000 * 400), 8000 * 400 * 2), 0, false,
         "would take 37 MiB as played (1 channels x 48000 Hz x 400 s)"},
        {"8-channel Ogg claiming 11 minutes", ClaimOggLength(ogg, 660ull * 192000), 0, false, "is longer than 10 minutes"},
    };
    // The checker runs on a copy of the content with the crafted sounds added.
    const std::string content = dir + "/content";
    std::filesystem::copy(KEMORA_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string why;
        auto clip = AudioClip::Decode("x", row.bytes, 48000, why);
        if (row.seconds > 0) {
            ASSERT_NE(clip, nullptr) << why;
            EXPECT_LE(clip->channels(), 2);
            EXPECT_NEAR(clip->length(), row.seconds, 0.01);
            EXPECT_EQ(clip->streamed(), row.streamed);
            if (row.streamed)
                EXPECT_EQ(clip->pcm16(), nullptr) << "a streamed clip holds no decoded samples";
            else
                EXPECT_LE(clip->frames() * size_t(clip->channels()) * 2, AudioClip::kMaxClipBytes);
        } else {
            EXPECT_EQ(clip, nullptr);
            EXPECT_NE(why.find(row.why), std::string::npos) << why;
        }
        const std::string ext = row.bytes.compare(0, 4, "OggS") == 0 ? ".ogg" : ".wav";
        std::ofstream(content + "/sounds/crafted" + std::to_string(n++) + ext, std::ios::binary) << row.bytes;
    }
    const std::string out = dir + "/check.txt";
    const std::string cmd = std::string(KEMORA_BIN) + " --check-content --content-dir " + content + " > " + out + " 2>&1";
    std::system(cmd.c_str());
    const std::string report = ReadAll(out);
    n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = "sounds/crafted" + std::to_string(n++);
        const size_t at = report.find(file);
        if (row.seconds > 0) {
            EXPECT_EQ(at, std::string::npos) << report;
        } else {
            ASSERT_NE(at, std::string::npos) << report;
            EXPECT_NE(report.find(row.why, at), std::string::npos) << report;
        }
    }
    std::filesystem::remove_all(dir);
}

// Long music plays from its file as a player hears it: all of it, through the mixer, folded to
// stereo, looping on when asked, while the voice holds only its window of decoded frames.
TEST(AudioClipChecks, LongMusicIsStreamedFromItsFile) {
    char tmpl[] = "/tmp/kemora-stream-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir + "/sounds");
    struct Row {
        const char* name;
        const char* sox;  // what sox makes: rate, channels, length
        int seconds;
        float peakAtLeast;  // the sine's level reaches the mix
    };
    const Row rows[] = {
        {"stereo 44.1 kHz, 40 s", "-r 44100 -c 2", 40, 0.3f},
        {"8 channels at 192 kHz, 25 s", "-r 192000 -c 8", 25, 0.3f},
        {"mono 22.05 kHz, 200 s", "-r 22050 -c 1", 200, 0.3f},
    };
    constexpr int kRate = 48000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = dir + "/sounds/music.ogg";
        const std::string cmd = std::string("sox -n ") + row.sox + " " + file + " synth " + std::to_string(row.seconds) +
                                " sine 330 vol 0.5 > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        auto clip = AudioClip::Load(file, kRate);
        ASSERT_NE(clip, nullptr);
        ASSERT_TRUE(clip->streamed());
        EXPECT_NEAR(clip->length(), row.seconds, 0.05);
        for (bool loop : {false, true}) {
            SCOPED_TRACE(loop ? "looping" : "once");
            Mixer mixer(kRate);
            const VoiceId v = mixer.Play(clip, {.loop = loop});
            ASSERT_NE(v, 0u);
            std::vector<float> out(2 * 4096);
            std::size_t played = 0;
            float peakL = 0, peakR = 0;
            const std::size_t expected = std::size_t(row.seconds) * kRate;
            while (mixer.IsPlaying(v) && played < expected + 3 * kRate) {
                mixer.Mix(out.data(), 4096);
                for (int i = 0; i < 4096; ++i) {
                    peakL = std::max(peakL, std::abs(out[2 * std::size_t(i)]));
                    peakR = std::max(peakR, std::abs(out[2 * std::size_t(i) + 1]));
                }
                played += 4096;
            }
            EXPECT_GE(peakL, row.peakAtLeast);
            EXPECT_GE(peakR, row.peakAtLeast);
            if (loop) {
                EXPECT_TRUE(mixer.IsPlaying(v)) << "a looping stream goes on past its end";
            } else {
                EXPECT_FALSE(mixer.IsPlaying(v));
                EXPECT_NEAR(double(played), double(expected), 4096.0 + 0.01 * double(expected));
            }
        }
    }
    // A streamed file swapped for a link out of the content folder is not followed.
    auto clip = AudioClip::Load(dir + "/sounds/music.ogg", kRate);
    ASSERT_NE(clip, nullptr);
    std::filesystem::remove(dir + "/sounds/music.ogg");
    std::filesystem::create_symlink("/dev/zero", dir + "/sounds/music.ogg");
    Mixer mixer(kRate);
    EXPECT_EQ(mixer.Play(clip), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kemora
