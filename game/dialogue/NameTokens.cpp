// Name placeholders: plain replacement of the two tokens; any other brace text stays as written.
#include "game/dialogue/NameTokens.h"

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "game/progress/KemoraData.h"

namespace kemora {

// Copies the text once from left to right, swapping each token for its name; an inserted name is
// not scanned again, so a name that itself reads "{me}" stays as typed. A brace that starts
// neither token is copied like any other character.
std::string ReplaceNameTokens(const std::string& text, const std::string& her, const std::string& me) {
    if (text.find('{') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 16);
    const std::string herToken = kHerToken, meToken = kMeToken;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, herToken.size(), herToken) == 0) {
            out += her;
            i += herToken.size();
        } else if (text.compare(i, meToken.size(), meToken) == 0) {
            out += me;
            i += meToken.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string ResolveNameTokens(const std::string& text) {
    if (text.find('{') == std::string::npos) return text;
    return ReplaceNameTokens(text, KemoraData::GetNames(), KemoraData::MyNameShown());
}

std::string LineTermFor(const std::string& term, bool nameChosen) {
    if (nameChosen || term.empty()) return term;
    const std::string nameless = term + kNamelessSuffix;
    return Localization::Has(nameless, Localization::currentLanguage()) ? nameless : term;
}

std::string ResolveLine(const std::string& term) {
    const bool chosen = !KemoraData::ShownName(Prefs::GetString("MY_NAME")).empty();
    return ResolveNameTokens(Localization::Get(LineTermFor(term, chosen)));
}

}  // namespace kemora
