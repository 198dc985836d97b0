// The level reader, compiler and checker: any text is refused with at least one issue naming
// the file, or read into a level whose numbers are all in range; a read level compiles.
#include <cmath>

#include "scenes/level/LevelContent.h"
#include "scenes/level/LevelTimeline.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    std::vector<ContentIssue> issues;
    LevelData level;
    if (!ReadLevelText(fuzz::Text(data, size), "level_07.json", level, issues)) {
        fuzz::Require(!issues.empty());
        for (auto& i : issues) fuzz::Require(i.file == "level_07.json" && !i.message.empty());
        return 0;
    }
    fuzz::Require(issues.empty());
    fuzz::Require(level.index >= 0 && level.index <= kMaxLevelIndex);
    fuzz::Require(std::isfinite(level.duration) && level.duration >= 0);
    auto beatsOk = [&](const std::vector<Beat>& beats) {
        for (const Beat& b : beats) {
            fuzz::Require(b.at >= 0 && b.at <= level.duration && b.dur >= 0 && b.dur <= level.duration);
            if (b.arg.number != 0) fuzz::Require(std::fabs(b.arg.number) <= 1e6);
        }
    };
    beatsOk(level.script);
    for (auto& [name, beats] : level.groups) beatsOk(beats);
    CompiledLevel compiled = CompileLevel(level);
    fuzz::Require(compiled.asset != nullptr);
    return 0;
}
