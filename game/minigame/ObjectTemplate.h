// An object template (what the obstacle lists hold): a name and a builder that makes a fresh
// copy of the object tree in the world. The spawner copies it once per obstacle.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace kemora {

class GameObject;
class World;

struct ObjectTemplate {
    std::string name;
    std::function<GameObject*(World&)> build;
};
using ObjectTemplateRef = std::shared_ptr<const ObjectTemplate>;

}  // namespace kemora
