// Name placeholders in the story's lines: "{her}" becomes the name the player chose for the
// girl (KemoraData::GetNames), "{me}" the player's own name (KemoraData::GetmyName).
#pragma once
#include <string>

namespace kemora {

inline constexpr const char* kHerToken = "{her}";
inline constexpr const char* kMeToken = "{me}";

std::string ResolveNameTokens(const std::string& text);
// The same with the names given (what the resolver uses; the checker and tests call it directly).
std::string ReplaceNameTokens(const std::string& text, const std::string& her, const std::string& me);

}  // namespace kemora
