// Name placeholders in the story's lines: "{her}" becomes the name the player chose for the
// girl (KemoraData::GetNames), "{me}" the player's own name (KemoraData::GetmyName).
#pragma once
#include <string>

namespace kemora {

inline constexpr const char* kHerToken = "{her}";
inline constexpr const char* kMeToken = "{me}";

std::string ResolveNameTokens(const std::string& text);
// A spoken line by its term, names put in. While the player has not chosen a name, a line that
// would name him plays its nameless form instead, the term with kNamelessSuffix, when the
// table has one ("L00_R09.noname"): a default name would read as a word, not a name.
inline constexpr const char* kNamelessSuffix = ".noname";
std::string ResolveLine(const std::string& term);
// The form a line's term plays in, for a player with or without a chosen name.
std::string LineTermFor(const std::string& term, bool nameChosen);
// The same with the names given (what the resolver uses; the checker and tests call it directly).
std::string ReplaceNameTokens(const std::string& text, const std::string& her, const std::string& me);

}  // namespace kemora
