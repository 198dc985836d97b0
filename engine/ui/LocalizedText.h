// A label that shows a term of the localization tables and follows the current language: when
// the language changes, RefreshAll() puts the term's text of the new language into every live
// label. A label whose text was set to something else since (a name, a score) is left alone.
#pragma once
#include <string>

#include "engine/core/Component.h"

namespace kemora {

class Text;
class World;

class LocalizedText : public Component {
public:
    std::string term;

    // Shows the term in the current language (when the label still shows one of its texts).
    void Refresh();
    // Every live localized label of the world, active or not.
    static void RefreshAll(World& world);
    // The term's text when some table knows it, else the text itself; attaches a LocalizedText
    // to the label for known terms.
    static void Apply(Text& label, const std::string& termOrText);
    // True when some language's table has the term.
    static bool Known(const std::string& term);
};

}  // namespace kemora
