// Builds a story character by actor name ("man", "girl", "AlonMan", "CoupleGirl", "CoupleMan",
// "FatWoman", "Waitress", "MaMa", "PaPa"; "girl" is the chosen girl's own look) into a scene.
//
//   GameObject* man = BuildCharacter(world, "man", GirlType::dreamy, &stage->transform());
//   man->GetComponent<Animator>()->Play("talk", 0.2f);        // story controller installed
//   man->GetComponent<Player>()->PlayAminOnStopTimeTine("idie");
//
// The root is named after the actor and carries an Animator (story controller, states listed in
// StoryClips.h), a Player and a PlayerIk wired to the body, head and hair. Must run inside a
// build batch or before the objects start if fields are to be changed before Awake.
#pragma once
#include <string>

#include "game/characters/CharacterDesc.h"
#include "game/progress/GirlType.h"

namespace kemora {

class GameObject;
class Transform;
class World;

// The description file name for an actor ("girl" maps to the girl's own file).
std::string CharacterFileFor(const std::string& actor, GirlType girl);
// Every character the game has, by description file name (the man, the three girls, AlonMan
// and the six side characters).
const std::vector<std::string>& AllCharacterFiles();

GameObject* BuildCharacter(World& world, const std::string& actor, GirlType girl, Transform* parent);
// The same from a description file name, the root named `objectName`.
GameObject* BuildCharacterFromFile(World& world, const std::string& file, const std::string& objectName,
                                   Transform* parent);

}  // namespace kemora
