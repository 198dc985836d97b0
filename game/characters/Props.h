// Low-poly props the levels place by kind (bench, umbrella, table, chair, cup, tree, lamp,
// motorbike, hat, stall, flower, cake, gift, book, ball, moon, star, ...), built as one
// vertex-coloured mesh standing on the ground at the object's origin.
#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/platform/Renderer.h"

namespace kemora {

class GameObject;

// The mesh for a prop kind; none for a kind without a model.
std::shared_ptr<const MeshData> PropMesh(const std::string& kind);
// Puts the kind's mesh on the object; false (nothing added) for an unknown kind.
bool BuildProp(GameObject& object, const std::string& kind);

// How a prop kind stands on a level's stage: most stand behind the actors; small things a
// character holds or puts down stay near them (on a table, bed or bench at the same x when
// there is one); sky things hang high up far behind; a card floats where it is written; a seat
// (chair, bench, sofa, bed, motorbike) stands where it is written, among the actors, so whoever
// sits on it sits on it.
enum class PropStand { Behind, Held, Sky, Card, Seat };
PropStand PropStandFor(const std::string& kind);
// The height of the top a held prop can rest on (table, bed, sofa, bench), 0 for other kinds;
// `halfWidth` is how far from the prop's x that top reaches.
float PropSupportTop(const std::string& kind, float* halfWidth = nullptr);

// A seat's top and footprint: where on it a sitter's hips may be (half width along x, half
// depth along z, around the prop's origin) and how high its top is. False for a kind nobody
// sits on.
struct SeatShape {
    float top = 0, halfWidth = 0, halfDepth = 0;
    float front = 0;  // how far toward its front from the origin a sitter's hips rest (a bed's edge)
};
bool PropSeat(const std::string& kind, SeatShape* shape = nullptr);
// The stage place of a seat written at (x, depth) in a level file: its x, depth taken as for the
// props behind the actors ("farther back" is negative) but without the gap, so it stands among
// them.
glm::vec3 SeatStagePosition(glm::vec2 written);

// Things a character carries in a hand (ring, gift, flower, hat, book, umbrella, cake, phone,
// cup): none of them is ever left on the ground.
bool IsHandProp(const std::string& kind);
// Where a held prop's origin goes from the gripping hand, in the hand's frame but with y up
// (props stay upright): an umbrella's handle in the fist, its canopy over the head; a ring
// between the fingers; a box or cake carried in front.
glm::vec3 PropGrip(const std::string& kind);

}  // namespace kemora
