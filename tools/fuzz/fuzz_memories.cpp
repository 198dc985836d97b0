// The memories file reader: any file is read (what can be read kept, the rest left out and the
// file kept aside) without a crash, and what was kept writes back and reads again, whole, to
// the same record.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/story/Memories.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    const std::string text = fuzz::Text(data, size);
    static const std::string dir = [] {
        char tmpl[] = "/tmp/kemora-fuzz-memories-XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    const std::string path = dir + "/" + Memories::kFileName;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
    { std::ofstream(path, std::ios::binary) << text; }
    Memories::Load(path);
    const std::string kept = Memories::ToJson();
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << kept; }
    fuzz::Require(Memories::Load(path));
    fuzz::Require(Memories::ToJson() == kept);
    return 0;
}
