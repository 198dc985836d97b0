// kemora --check-content [--content-dir DIR]: every broken reference of the level content,
// one line each with file and place; status 1 when anything is wrong, else 0 and a summary.
// kemora --check-staging [--content-dir DIR]: every staging fault seen playing the levels, one
// line each with file, time, girl, branch, rule and actors; status 1 on any.
#include <iostream>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "scenes/level/ContentCheck.h"
#include "scenes/level/StagingCheck.h"

namespace kemora {

int RunCheckContent() {
    ContentReport report = CheckContent(ContentDir::Path());
    for (const ContentIssue& i : report.issues) std::cout << i.Line() << "\n";
    if (!report.issues.empty()) {
        std::cout << report.issues.size() << " problem(s) in " << ContentDir::Path() << "\n";
        return 1;
    }
    std::cout << report.Summary() << "\n";
    return 0;
}

int RunCheckStaging() {
    std::vector<ContentIssue> issues;
    std::vector<LevelData> levels = LoadAllLevels(ContentDir::File("levels"), issues);
    for (const ContentIssue& i : issues) std::cout << i.Line() << "\n";
    Localization::Load(ContentDir::File("loc"));
    // The stages' own log lines (hundreds of builds) are not the report: only findings print.
    Log::SetConsole(false);
    std::vector<StagingFinding> found = CheckStaging(levels);
    Log::SetConsole(true);
    for (const StagingFinding& f : found) std::cout << f.Line() << "\n";
    if (!found.empty() || !issues.empty()) {
        std::cout << found.size() << " staging fault(s) in " << ContentDir::Path() << "\n";
        return 1;
    }
    std::cout << "staging clean: " << levels.size() << " levels, 3 girls, every branch\n";
    return 0;
}

}  // namespace kemora
