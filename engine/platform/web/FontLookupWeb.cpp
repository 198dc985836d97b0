// Browser font lookup: the data package carries DejaVu Sans (regular and bold) under /fonts;
// there is no fontconfig on the web.
#include "engine/platform/TextRenderer.h"

namespace kemora {

std::string TextRenderer::FindFontFile(const std::string& /*family*/, bool bold) {
    return bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf";
}

}  // namespace kemora
