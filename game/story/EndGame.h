// EndGame: the closing panel of the last level. Each time it is shown it displays the label of
// the earned ending and hides the other three; its home button returns to the main menu.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Text;

class EndGame : public Component {
public:
    Ref<Text> alonending_Show;
    Ref<Text> badending_Show;
    Ref<Text> goodending_Show;
    Ref<Text> bestending_Show;

    // Bound to the panel's home button: loads the main menu scene (build index 0) at once.
    void OnBackHome();

    // The panel shown last (none once it is destroyed).
    static Ref<EndGame> shown;

protected:
    void OnEnable() override;
};

// The ending name ("alone", "bad", "good", "best") while a closing panel is showing, else null.
const char* ShownEnding();

}  // namespace kemora
