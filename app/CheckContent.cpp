// kemora --check-content [--content-dir DIR]: every broken reference of the level content,
// one line each with file and place; status 1 when anything is wrong, else 0 and a summary.
#include <iostream>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "engine/core/DataDir.h"
#include "scenes/level/ContentCheck.h"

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

}  // namespace kemora
