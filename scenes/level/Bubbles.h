// The level's speech bubbles and ending screens, built on the stage objects the timeline
// switches: a typing bubble over a speaker's head (world space) or as a message on the screen
// (screen space), with the speaker's name beside it; the score reveal ("EndingReveal") and the
// closing panel ("EndPanel") of the last level.
#pragma once
#include <string>

#include "scenes/level/LevelContent.h"

namespace kemora {

class GameObject;
class Transform;

// Turns the activation-bound object `say` into a typing bubble of `speaker` saying the line
// `term`. World space: `say` becomes the bubble's world canvas, riding on the speaker.
// Screen space: `say` is moved under `screenCanvas` (the stage's message canvas).
// `seconds` is how long its clip shows it; an `echo` bubble speaks the player's chosen answer.
// The bubble sizes itself to its text (at most three lines at the reference resolution, scaled
// by ReadingSettings::BubbleScale()); a longer line comes in successive parts.
void BuildSpeechBubble(GameObject& say, const std::string& speaker, const std::string& term,
                       bool screenSpace, Transform* stageRoot, double seconds = 0, bool echo = false);

// Bubble sizes from the real font's widths (once per process; the estimate when no font).
void UseRealTextMeasure();

// The label width and font of a bubble (world or screen space) at a scale.
struct BubbleFit;
BubbleFit BubbleFitFor(bool screenSpace, float scale);

// The reveal and the closing panel on the activation-bound objects of the last level; false
// when the kind is neither.
bool BuildEndingObject(GameObject& object, const std::string& kind);

// Whether a line arrives as a message on the screen: at night in the bedroom the story is
// told by phone (texts, a call), so every line there is a screen-space message.
bool IsMessageBubble(const LevelData& level, const Beat& line);

// The name a speaker's bubble shows.
std::string SpeakerName(const std::string& speaker);

}  // namespace kemora
