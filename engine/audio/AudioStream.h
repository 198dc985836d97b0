// An OGG Vorbis file decoded a chunk at a time, for music too long to keep decoded: what is read
// comes from the file (or from the bytes a clip holds) through libvorbisfile, at the file's own
// rate, folded to at most two channels. A player keeps one of these per voice and only a small
// window of decoded frames, so a ten-minute track costs the same as a ten-second one.
//
//   std::string why;
//   auto stream = VorbisStream::OpenFile(root, path, why);   // nullptr and `why` when refused
//   long n = stream->Read(frames, 4096);                      // 0 at the end, < 0 on damage
//   stream->Rewind();                                         // for a looping voice
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace kemora {

class VorbisStream {
public:
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // The file at `path`, which must lie inside `root` (the content folder) and be a regular
    // file: opened without following a link and without blocking, read as it plays.
    static std::unique_ptr<VorbisStream> OpenFile(const std::string& root, const std::string& path, std::string& why);
    // Bytes held in memory, shared with the stream for as long as it lives.
    static std::unique_ptr<VorbisStream> OpenBytes(std::shared_ptr<const std::string> bytes, std::string& why);

    // What the file says of itself.
    int fileChannels() const { return fileChannels_; }
    int channels() const { return fileChannels_ >= 2 ? 2 : 1; }
    int rate() const { return rate_; }
    std::uint64_t frames() const { return frames_; }

    // Up to `maxFrames` frames, interleaved in channels(), into out. 0 at the end of the file; -1
    // when the file is damaged or changes its channels or rate part way (a chained stream).
    long Read(float* out, long maxFrames);
    // Back to the first frame; false when the file cannot seek.
    bool Rewind();

    struct Impl;  // the decoder and where it reads from

private:
    explicit VorbisStream(std::unique_ptr<Impl> impl);
    bool Start(std::string& why);

    std::unique_ptr<Impl> impl_;
    int fileChannels_ = 0;
    int rate_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace kemora
