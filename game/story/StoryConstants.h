// The story's fixed numbers in one place: how many levels there are, which one is the last,
// the times the director jumps to, the ending thresholds and the heart pay-outs. Content,
// stored files and the menu all read the story through these; change one here, not in place.
#pragma once

namespace kemora::story {

// Levels 0 to 33 make one girl's story; a timeline, a question record and a runner record each.
inline constexpr int kLevelCount = 34;
// The proposal, the story's last level: the heart score picks its branch and its ending.
inline constexpr int kLastLevel = kLevelCount - 1;
// The stored level after the last level is finished: the menu reads it as a finished story.
inline constexpr int kFinishedLevel = kLevelCount;
// The level whose recap is skipped when it is reached from the level before it.
inline constexpr int kChapterCardLevel = 3;
// Where that level starts then: just past its chapter card (seconds of its timeline).
inline constexpr double kChapterCardTime = 13.0;
// Where a runner left in progress at the last level resumes its timeline (seconds).
inline constexpr double kLastLevelResumeTime = 88.4833;

// The level end's timetable (scaled seconds), said once here. A paid end gives the heart
// presentation kHeartsShowing (on phones counted from the moment its offer lets the story go
// on), then the fade through black starts; every end advances kAdvanceAfterFade into the
// fade, which is inside its black hold: black from half the fade to half the fade plus
// kFadeBlackHold.
inline constexpr double kHeartsShowing = 2.5;
inline constexpr float kLevelEndFade = 2.5f;
inline constexpr double kFadeBlackHold = 0.5;
inline constexpr double kAdvanceAfterFade = 1.5;
static_assert(kAdvanceAfterFade >= kLevelEndFade * 0.5 && kAdvanceAfterFade <= kLevelEndFade * 0.5 + kFadeBlackHold,
              "the advance happens while the screen is black");

// Ending thresholds (the scene's defaults for GameManager): below kBadEnding the player ends
// alone, below kGoodEnding the ending is the bad one, below kBestEnding the good one.
inline constexpr int kBadEnding = 500;
inline constexpr int kGoodEnding = 1000;
inline constexpr int kBestEnding = 1250;
// The menu's finish panel and the reveal's fanfare speak of success from this score on.
inline constexpr int kSuccessScore = 1000;
// Below this score the last level switches to "ending2" (JumEnding; a fixed number, not a field).
inline constexpr int kJumEndingScore = 1250;

// Level-end pay-outs (inclusive ranges): a best answer on phones, a best answer on desktop,
// any other right answer. Levels 0 and 2 never pay.
inline constexpr int kBestPayMin = 30, kBestPayMax = 60;
inline constexpr int kBestPayDesktopMin = 50, kBestPayDesktopMax = 70;
inline constexpr int kRightPayMin = 1, kRightPayMax = 10;
// Hearts a watched rewarded advert adds on phones (the remote record's default heartReward).
inline constexpr int kRewardedHearts = 10;
// The largest score a story can reach: every level's largest best pay-out, phone or desktop,
// with the phone's rewarded hearts on top. The ending reveal's bar holds up to this.
inline constexpr int kLargestBestPay =
    (kBestPayMax + kRewardedHearts > kBestPayDesktopMax) ? kBestPayMax + kRewardedHearts : kBestPayDesktopMax;
inline constexpr int kLargestStoryScore = kLevelCount * kLargestBestPay;

}  // namespace kemora::story
