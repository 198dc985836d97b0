// Still-image decoding to RGBA8, with an optional size cap, and PNG encoding: JPEG through
// libjpeg-turbo, PNG through libspng, WebP through libwebp, HEIC/HEIF and AVIF through libheif
// (its HEVC and AV1 decoders). Untrusted bytes are safe: failures give no image and one error line.
//
// Size rules. What is decoded is bounded, not what a header claims: a capped decode reduces while
// it reads (JPEG through the decoder's DCT scaling, then an area reduction fed row by row; PNG row
// by row into the same reduction), so a 100-megapixel photo never exists in memory at full size.
// Only what cannot be brought under the cap is refused: more than kMaxSourcePixels, a side above
// kMaxSide, or, without a cap, more than kMaxDecodedPixels. Memory follows the data actually read:
// the output grows row by row (past the few MiB a photo under the display cap takes, which are
// reserved at once), so a short file with a lying header fails before it costs much.
// Whatever a decoder must hold for the whole image at once stays within kWholeImageBudget, or the
// photo is refused before that memory is taken: the coefficients of a progressive (multi-scan)
// JPEG, the pixels of an interlaced PNG or a lossless WebP, the alpha plane of a lossy WebP, and
// the planes of a HEIF/AVIF picture (libheif decodes it whole). Only the first EXIF block of a
// JPEG is read (bounded by its marker), every other metadata marker is skipped unread.
// A big photo is decoded on the calling thread while a worker reduces (and encodes) its rows.
// The EXIF orientation of JPEG (APP1), PNG (eXIf) and WebP (EXIF chunk) photos is applied, and
// the rotation and mirroring boxes of HEIF/AVIF, so faces stand upright.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kemora {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

enum class ImageFormat { Unknown, Png, Jpeg, Webp, Heif, Avif };

// What a caller running a decode on a worker thread sees of it and can do to it: `progress`
// rises from 0 to 1 as the input is read (the rows decoded, or the passes of a multi-scan JPEG);
// `cancel` set makes the decode stop soon, with no image and an info line instead of an error.
// When the decode gives no image, `refusal` and `format` say why in a way a player can be told
// (written by the decoding thread before it finishes; read once it has).
enum class DecodeRefusal { None, Unsupported, TooLarge, Unreadable };
struct DecodeControl {
    std::atomic<float> progress{0.0f};
    std::atomic<bool> cancel{false};
    DecodeRefusal refusal = DecodeRefusal::None;
    ImageFormat format = ImageFormat::Unknown;
};

class ImageCodec {
public:
    static constexpr std::uint64_t kMaxSourcePixels = 500'000'000;
    static constexpr std::uint32_t kMaxSide = 65'535;
    // What one uncapped decode may hold (also the largest image EncodePng takes).
    static constexpr std::uint64_t kMaxDecodedPixels = 50'000'000;
    // Every photo shown in the game is uploaded at most this long on its longer side.
    static constexpr int kDisplayMaxSize = 1024;
    // What one decode may hold for the whole image at once (see the size rules above).
    static constexpr std::uint64_t kWholeImageBudget = 64u << 20;
    // The budget in force: kWholeImageBudget unless a tool set another (the image fuzzer runs
    // with a smaller one, so that its memory limit under ASan catches any file whose memory the
    // budget does not govern). 0 goes back to the default.
    static std::uint64_t WholeImageBudget();
    static void SetWholeImageBudget(std::uint64_t bytes);
    // The source pixel limit in force: kMaxSourcePixels unless a tool set a lower one (the image
    // fuzzer, whose second per input must not be spent inflating a legitimately huge photo).
    static std::uint64_t SourcePixelLimit();
    static void SetSourcePixelLimit(std::uint64_t pixels);
    // A photo file larger than this is not read at all.
    static constexpr std::uint64_t kMaxFileBytes = 512u << 20;
    // WebP and HEIF/AVIF decoders keep the compressed file in memory: such files are read up to
    // this size.
    static constexpr std::uint64_t kMaxContainerFileBytes = 32u << 20;

    // "PNG", "JPEG", "WebP", "HEIF", "AVIF" (for log lines).
    static const char* FormatName(ImageFormat format);
    // Whether this build decodes the format (the browser build has no WebP or HEIF decoder).
    static bool Supported(ImageFormat format);
    // The file name extensions of the formats this build decodes, for the pick dialogs' filter
    // ("png", "jpg", "jpeg", then "webp", "heic", "heif", "avif" where supported).
    static std::vector<std::string> FileExtensions();

    // Tells the format from the leading bytes; the file name plays no part.
    static ImageFormat Sniff(std::span<const std::uint8_t> bytes);

    // Decodes a PNG or JPEG. With maxSize > 0 an image whose longer side exceeds maxSize is scaled
    // down, keeping its aspect ratio, so that the longer side is maxSize; smaller images keep
    // their size. Truncated, corrupt, oversized or unknown input: nothing, and one error log line.
    // This is the one entry point for untrusted bytes (bytes in, capped RGBA out, or one error).
    static std::optional<Bitmap> Decode(std::span<const std::uint8_t> bytes, int maxSize = 0);
    // Decodes a file, streaming it from disk (the file is never held whole in memory); a missing
    // or unreadable file also logs one error line. With `png` given it also receives the decoded
    // image encoded as EncodePng encodes it (empty if that failed, or if the decode did), made
    // while the rows stream in: a photo that is shown and stored is not encoded afterwards.
    // `control`, when given, reports progress and takes a cancel request (a decode on a worker).
    // Only regular files are opened, without blocking (a FIFO or a device is refused).
    static std::optional<Bitmap> DecodeFile(const std::string& path, int maxSize = 0,
                                            std::vector<std::uint8_t>* png = nullptr,
                                            DecodeControl* control = nullptr);

    // The cap for a photo that is shown: kDisplayMaxSize, never beyond the graphics driver's
    // largest texture once a renderer has reported it (SetDriverMaxTextureSize).
    static int DisplayMaxSize();
    static void SetDriverMaxTextureSize(int size);

    // Encodes RGBA8 pixels as PNG; empty (and one error line) when the input is inconsistent.
    static std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgba, int width,
                                               int height);

    // Area-averaging downscale to fit maxSize on the longer side (alpha-weighted so transparent
    // pixels do not darken the edges). Images already within the cap are returned unchanged.
    static Bitmap Downscale(const Bitmap& image, int maxSize);
    // The size an image of width x height gets under the cap (3000x2000, 1024 -> 1024x683).
    static void FitSize(int width, int height, int maxSize, int& outWidth, int& outHeight);
};

}  // namespace kemora
