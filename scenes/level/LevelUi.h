// The level UI widgets: question menu and its records' answers, fade panel, pause panel,
// heart counters and heart-gain panel, rewarded offer with its countdown, girl-info panel.
#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "scenes/level/LevelContent.h"

namespace kemora {

class GameObject;
class World;
class UImanager;
class HeadEffctUi;

// Builds the UI under a new screen canvas and wires it into the two components (which the
// caller has created). `levels` holds the question data by index; records for indices without
// a level are left empty.
void BuildLevelUi(World& world, const std::vector<const LevelData*>& byIndex, UImanager& ui, HeadEffctUi& heads);

}  // namespace kemora
