// TextEffct: the typewriter speech bubble. When the bubble is switched on it clears its label and
// types the text back at 50 UTF-16 units a second with a talking sound every sixth unit, colours
// the bubble by speaker, puts the speaker's avatar beside bubbles floating in the world and
// raises the girl's or the man's talking flag while it types.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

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

    // Reading at the player's pace. A line may come in parts (a line too long for one bubble);
    // `splitWidth` > 0 splits it to that label width at `splitFontSize`. `term` names the line
    // for the seen-lines record ("" for none). `clipSeconds` is how long the timeline shows
    // the bubble (parts share it when nothing holds).
    float splitWidth = 0;
    float splitFontSize = 28;
    int splitLines = 3;
    std::string term;
    std::string speakerName;  // for the backlog
    double clipSeconds = 0;
    // Shows the part being typed whole at once; no more talking sounds, the flag goes down.
    // False when nothing was typing.
    bool Hurry();
    // A tap on a whole part: the next part, or the line counts as read. False when the line was
    // not showing whole.
    bool TapWhole();
    // Whether the line has been read: every part shown, the last one tapped or whole for its
    // reading time (auto), tapped (tap), or at once (fast).
    bool IsRead() const;
    bool showing() const { return showing_; }  // typing or showing a part whole
    size_t partIndex() const { return part_; }
    size_t partCount() const { return parts_.size(); }
    const std::string& partText() const;
    size_t partUnits() const;
    // Whether the current part has been whole for at least `seconds`.
    bool wholeFor(double seconds) const;
    // Every live bubble enabled now, in enabling order.
    static std::vector<TextEffct*> Enabled();
    // Whether a line floating in the world, of a bubble enabled after `line`, is showing now.
    static bool NewerWorldLineShowing(const TextEffct& line);
    // The whole line's text as shown (all parts).
    const std::string& lineText() const { return strSave; }

    // The line in other words (a new language or name): kept for the next showing; a line
    // showing now types again from the start in the new words.
    void Retext(const std::string& text);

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
    void Dress(Text& label);
    void Speak();
    void ReadAloud(const std::string& part);
    void LowerFlag();
    // Shapes the speaker's mouth: the character just typed.
    void Typed(char32_t c);

    bool isUIwOLD_ = true;
    bool typing_ = false;
    bool showing_ = false;
    bool hurry_ = false;
    bool tapped_ = false;   // the current part was tapped once whole
    double wholeSince_ = 0;
    size_t part_ = 0;
    std::vector<std::string> parts_;
    std::string waiting_;  // the label's text, held back from enabling until the load
    bool loadPending_ = false;
    bool dressed_ = false;
    bool bubbleColorKept_ = false;
    glm::vec4 bubbleColor_{1.0f};
    enum class Flag { None, Girl, Man } raised_ = Flag::None;
};

}  // namespace kemora
