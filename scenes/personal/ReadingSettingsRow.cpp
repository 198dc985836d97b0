// Two segmented choices; the chosen segment is drawn in the main colour.
#include "scenes/personal/ReadingSettingsRow.h"

#include <memory>
#include <vector>

#include "engine/core/Localization.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Theme.h"
#include "game/dialogue/ReadingSettings.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

namespace {

// Returns the stored text only when the current language has an entry for `term`; otherwise the
// Vietnamese wording passed by the caller is shown, so a missing translation still gives a
// readable label.
std::string Caption(const std::string& term, const std::string& vi) {
    return Localization::Has(term, Localization::currentLanguage()) ? Localization::Get(term) : vi;
}

// Buttons in a row; `chosen` says which is on, `pick` stores a choice.
void Segments(Transform& page, const std::string& name, float x, float y, float width,
              const std::vector<std::string>& captions, std::function<int()> chosen, std::function<void(int)> pick) {
    // Shared ownership, because each button's callback keeps a copy of `paint` after this function
    // returns. The copies are taken while the list is still being filled, yet they see the full
    // row.
    auto images = std::make_shared<std::vector<Ref<Image>>>();
    // Asks `chosen` for the stored setting instead of trusting the clicked index, so the highlight
    // shows what was really kept.
    auto paint = [images, chosen] {
        int on = chosen();
        for (size_t i = 0; i < images->size(); ++i)
            if (Image* img = (*images)[i].get()) img->color = static_cast<int>(i) == on ? theme::kPrimary : theme::kSecondary;
    };
    for (size_t i = 0; i < captions.size(); ++i) {
        // `x` is the left edge of the row, not a centre. With x = 260 and width = 200 the centres
        // fall at 360, 560 and 760, with faces 192 wide and 8 units between them.
        Button* b = ui::MakeButton(page, captions[i],
                                   {.anchor = {0, 1}, .position = {x + width * (static_cast<float>(i) + 0.5f), y}, .size = {width - 8, 56}},
                                   [pick, paint, i] {
                                       // The order matters: `paint` reads the setting back, so it
                                       // has to run after `pick`.
                                       pick(static_cast<int>(i));
                                       Prefs::Save();
                                       paint();
                                   },
                                   ui::ButtonStyle::Secondary);
        // BuildSettingsPanel finds the segments by these names, for example "ReadingMode 0", to
        // restack them with their row.
        b->gameObject().name = name + " " + std::to_string(i);
        // Narrow segments: their caption may use the button's whole face.
        if (auto* caption = b->gameObject().GetComponentInChildren<Text>(true)) caption->rectTransform()->sizeDelta = {-12, 0};
        images->emplace_back(b->gameObject().GetComponent<Image>());
    }
    paint();
}

}  // namespace

void BuildReadingSettingsRow(Transform& g, float readingY, float speedY) {
    Text* reading = ui::MakeLabel(g, Caption("SET_Reading", "Đọc"), {.anchor = {0, 1}, .position = {135, readingY}, .size = {230, 50}},
                                  theme::kBodySize, theme::kText, TextAlign::Left);
    reading->fit = true;  // a long caption shrinks clear of the first segment
    reading->gameObject().name = "ReadingLabel";
    // A segment's index is cast straight to ReadingMode, so the captions must stay in the enum's
    // order.
    Segments(g, "ReadingMode", 260, readingY, 200,
             {Caption("SET_ReadAuto", "Tự động"), Caption("SET_ReadTap", "Chạm"), Caption("SET_ReadFast", "Nhanh")},
             [] { return static_cast<int>(ReadingSettings::Mode()); },
             [](int i) { ReadingSettings::SetMode(static_cast<ReadingMode>(i)); });
    Text* speed = ui::MakeLabel(g, Caption("SET_TextSpeed", "Tốc độ chữ"), {.anchor = {0, 1}, .position = {135, speedY}, .size = {230, 50}},
                                theme::kBodySize, theme::kText, TextAlign::Left);
    speed->fit = true;
    speed->gameObject().name = "TextSpeedLabel";
    // The same index rule ties these captions to TextSpeed. Four segments of 180 starting at 260
    // end at 980, inside the 1140-wide page.
    Segments(g, "TextSpeed", 260, speedY, 180,
             {Caption("SET_SpeedSlow", "Chậm"), Caption("SET_SpeedNormal", "Vừa"), Caption("SET_SpeedFast", "Nhanh"),
              Caption("SET_SpeedInstant", "Ngay")},
             [] { return static_cast<int>(ReadingSettings::Speed()); },
             [](int i) { ReadingSettings::SetSpeed(static_cast<TextSpeed>(i)); });
}

}  // namespace kemora
