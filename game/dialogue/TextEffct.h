// TextEffct: the typewriter speech bubble. When the bubble is switched on it clears its label and
// types the text back at 50 UTF-16 units a second with a talking sound every sixth unit, colours
// the bubble by speaker, puts the speaker's avatar beside bubbles floating in the world and
// raises the girl's or the man's talking flag while it types.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Text;

class TextEffct : public Component {
public:
    Ref<Text> text;
    bool isGirl = false;
    bool getTextOnUi = false;
    int boyVoid = 0;  // 0 "Boy_TALK", 1 "Boy_TALK1", anything else silent
    bool cangetAvatar = true;
    int id = 0;  // avatar kind chosen at start: 1 man, 2 girl, 3 man alone
    bool isAloneMAN = false;
    bool isfATwOMAN = false;
    bool isMama = false;
    bool cangetsound = true;
    std::string strSave;

    // The preference key of this bubble: "EFCT" + the object's id.
    std::string PrefKey() const;
    bool isUIwOLD() const { return isUIwOLD_; }
    bool typing() const { return typing_; }

    void SetAvatar();
    void Load();
    void MakeText();

    // Fixed bubble colour of the girl.
    static constexpr const char* kGirlBubbleColor = "#E59FCD";

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine DelayText(std::string tx);
    void Speak();
    void LowerFlag();

    bool isUIwOLD_ = true;
    bool typing_ = false;
    enum class Flag { None, Girl, Man } raised_ = Flag::None;
};

}  // namespace kemora
