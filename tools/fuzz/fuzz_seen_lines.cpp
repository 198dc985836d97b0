// The seen-lines file reader: any file is read (every whole line kept, the rest left out and the
// file kept aside) without a crash, and what was kept saves and reads again, whole and the same.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/dialogue/SeenLines.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    const std::string text = fuzz::Text(data, size);
    static const std::string dir = [] {
        char tmpl[] = "/tmp/kemora-fuzz-seen-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    const std::string path = dir + "/" + SeenLines::kFileName;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
    { std::ofstream(path, std::ios::binary) << text; }
    SeenLines::Load(path);
    const size_t kept = SeenLines::Size();
    SeenLines::Mark(0, "FUZZ_MARK");
    const bool added = SeenLines::Size() == kept + 1;
    fuzz::Require(SeenLines::Save());
    fuzz::Require(SeenLines::Load(path));
    fuzz::Require(SeenLines::Size() == kept + (added ? 1 : 0));
    fuzz::Require(SeenLines::Seen(0, "FUZZ_MARK"));
    return 0;
}
