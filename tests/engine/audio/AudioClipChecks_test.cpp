// Sound files are checked before SDL or Vorbis see them: each hostile file is refused with a
// reason (no huge allocation, no decode of nothing); a good tiny file still plays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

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
