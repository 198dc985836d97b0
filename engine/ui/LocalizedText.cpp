/*
 * Ties a label to a localization term so that its text can follow a change of language. Apply sets
 * the text, finds the term behind it and stores that in a LocalizedText component on the label's
 * object. RefreshAll later runs Refresh on the components it finds in the world, and each looks
 * its term up again in the current language.
 */
#include "engine/ui/LocalizedText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"

namespace kemora {

bool LocalizedText::Known(const std::string& term) {
    for (const auto& lang : Localization::languages())
        if (Localization::Has(term, lang.name)) return true;
    return false;
}

void LocalizedText::Refresh() {
    Text* label = GetComponent<Text>();
    if (!label || term.empty()) return;
    // The label is rewritten only if it still shows the term itself or one of its translations; a
    // text set by other code since then is left alone.
    bool ours = label->text == term;
    for (const auto& lang : Localization::languages()) {
        if (ours) break;
        if (const auto* table = Localization::Table(lang.name)) {
            auto it = table->find(term);
            ours = it != table->end() && it->second == label->text;
        }
    }
    if (ours && Localization::Has(term, Localization::currentLanguage())) label->text = Localization::Get(term);
}

void LocalizedText::RefreshAll(World& world) {
    for (LocalizedText* l : world.FindObjectsOfType<LocalizedText>(true))
        if (l) l->Refresh();
}

void LocalizedText::Apply(Text& label, const std::string& termOrText) {
    label.text = termOrText;
    if (termOrText.empty()) return;
    std::string term = termOrText;
    if (!Known(term)) {
        // A text already looked up (a caption with its own fall-back): find its term, so it
        // still follows a later change of language.
        term.clear();
        // Only the current language's table is searched, and the first entry with an equal text
        // supplies the term.
        if (const auto* table = Localization::Table(Localization::currentLanguage()))
            for (const auto& [key, text] : *table)
                if (text == termOrText) {
                    term = key;
                    break;
                }
        if (term.empty()) return;
    }
    LocalizedText* l = label.GetComponent<LocalizedText>();
    if (!l) l = label.gameObject().AddComponent<LocalizedText>();
    l->term = term;
    if (Localization::Has(term, Localization::currentLanguage())) label.text = Localization::Get(term);
}

}  // namespace kemora
