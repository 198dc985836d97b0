// The shot sizes and placements: each shot is a rule on the framed actors' span and faces.
#include "scenes/level/CameraShots.h"

#include <algorithm>
#include <cmath>

namespace kemora {

namespace {

constexpr float kAspect = 16.0f / 9.0f;  // the narrowest landscape screen the shots are made for

struct Word {
    const char* word;
    ShotKind shot;
};
constexpr Word kWords[] = {{"wide", ShotKind::wide},         {"establishing", ShotKind::wide}, {"two", ShotKind::two},
                           {"close", ShotKind::close},       {"over", ShotKind::over},         {"reaction", ShotKind::reaction},
                           {"question", ShotKind::question}};

float FaceOf(const FramedActor& a) { return a.sitting ? kFaceSitting : kFaceStanding; }

// The view's centre height for a shot that plays lines: the face low enough that a line's bubble
// (which keeps its size on screen, about 0.38 of the view's height with its name and tail) fits
// between the hair and the HUD band at the top.
constexpr float kHeadTop = 0.41f;       // face to the top of the hair, with the bubble's gap
constexpr float kBubbleShare = 0.76f;   // a bubble's height, in view half heights
constexpr float kRoofShare = 0.74f;     // the HUD band leaves the view's top 0.26 half heights
float Headroom(float face, float size) { return face + kHeadTop + (kBubbleShare - kRoofShare) * size; }

}  // namespace

const char* ShotName(ShotKind shot) {
    for (const Word& w : kWords)
        if (w.shot == shot) return w.word;
    return "";
}

std::optional<ShotKind> ShotNamed(const std::string& word) {
    for (const Word& w : kWords)
        if (word == w.word) return w.shot;
    return std::nullopt;
}

const char* ShotWords() { return "wide, establishing, two, close, over, reaction, question"; }

FramedView FrameShot(const CameraFraming& f, const std::vector<FramedActor>& actors) {
    FramedView v;
    if (actors.empty()) return v;
    float lo = actors.front().at.x, hi = lo, face = 0;
    for (const FramedActor& a : actors) {
        lo = std::min(lo, a.at.x);
        hi = std::max(hi, a.at.x);
        face = std::max(face, FaceOf(a));
    }
    const float span = hi - lo, mid = 0.5f * (lo + hi);
    auto lens = [&](float own) { return std::clamp(f.lens.value_or(own), kMinLens, kMaxLens); };
    switch (f.shot) {
        case ShotKind::wide: {
            // The place around everyone framed, the ground low in the view.
            v.size = lens(std::max(2.6f, (0.5f * span + 1.8f) / kAspect));
            v.centre = {mid, 0.62f * v.size};
            break;
        }
        case ShotKind::two: {
            // Both whole, heads in the upper third, a little room on either side.
            v.size = lens(std::max(1.8f, (0.5f * span + 1.0f) / kAspect));
            v.centre = {mid, Headroom(face, v.size)};
            break;
        }
        case ShotKind::close:
        case ShotKind::reaction: {
            // Head and shoulders of the first actor; the reaction a touch wider, so the body
            // shows how the line landed.
            const FramedActor& a = actors.front();
            v.size = lens(f.shot == ShotKind::close ? 1.5f : 1.65f);
            v.centre = {a.at.x, Headroom(FaceOf(a), v.size)};
            break;
        }
        case ShotKind::over: {
            // The subject a third in from its own side, the other actor toward the far side.
            const FramedActor& s = actors.front();
            const FramedActor& o = actors.size() > 1 ? actors[1] : actors.front();
            const float d = o.at.x - s.at.x;
            const float dir = d < 0 ? -1.0f : 1.0f;
            const float halfW = std::max(1.0f, (std::abs(d) + 0.3f) * 0.75f);
            v.size = lens(std::clamp(halfW / kAspect, 1.5f, 2.6f));
            const float w = v.size * kAspect;
            v.centre = {s.at.x + dir * w / 3.0f, Headroom(FaceOf(s), v.size)};
            break;
        }
        case ShotKind::question: {
            // Both faces high in the view, above the question card on the lower part.
            v.size = lens(std::max(1.5f, (0.5f * span + 1.0f) / kAspect));
            v.centre = {mid, face - kQuestionFaceRise * v.size};
            break;
        }
    }
    v.centre += f.offset;
    return v;
}

}  // namespace kemora
