// Checks the level content for broken references: group names that answers or records name
// and the timeline lacks, question markers without a question record, answers without their
// records for all three girls, markers calling operations the director does not have, and
// terms missing from a language table. Every finding carries its file and place.
#pragma once
#include <string>
#include <vector>

#include "scenes/level/LevelContent.h"

namespace kemora {

struct ContentReport {
    std::vector<ContentIssue> issues;
    int levels = 0, questions = 0, groups = 0, terms = 0;
    std::string Summary() const;
};

// The line rule: every line (and every answer, which the man speaks back) that needs more than
// two bubbles in some language, with its file, place and language.
void CheckLineLengths(const std::vector<LevelData>& levels, std::vector<ContentIssue>& out);

// The conditions on what the player chose: each names a level with a question, a verdict or an
// answer id of it, or a flag set before it is read on a path that can play; each beat's
// conditions can hold for some girl it plays for; answer ids are unique in their question.
void CheckChoices(const std::vector<LevelData>& levels, std::vector<ContentIssue>& out);

// Reads contentDir/levels and contentDir/loc (the tables are loaded into Localization).
ContentReport CheckContent(const std::string& contentDir);

}  // namespace kemora
