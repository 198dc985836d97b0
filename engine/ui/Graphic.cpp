// Rich-text stripping for readers of Text (tests, the automated player, accessibility).
#include "engine/ui/Graphic.h"

namespace kemora {

float Text::readingScale = 1.0f;

std::string Text::PlainText() const {
    if (!richText) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            // An unclosed '<' gives an empty tag, which matches nothing below, so the character is
            // kept as text.
            std::string tag = close == std::string::npos ? "" : text.substr(i + 1, close - i - 1);
            if (tag.rfind("color", 0) == 0 || tag.rfind("/color", 0) == 0 || tag == "b" ||
                tag == "/b" || tag == "i" || tag == "/i" || tag.rfind("size", 0) == 0 ||
                tag.rfind("/size", 0) == 0) {
                // The loop's ++i then steps past the '>', so "<b>Hi</b>" gives "Hi", while an
                // unknown tag such as "<x>" stays whole.
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace kemora
