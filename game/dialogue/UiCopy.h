// Copies a small UI object tree (an avatar template: layout rectangle, image, text, children)
// under a new parent, as the bubbles need for the avatar picture beside them.
#pragma once

namespace kemora {

class GameObject;
class Transform;

// The copy keeps the template's name, active flag, local placement, layout, image and text;
// returns null when nothing could be made.
GameObject* CopyUiObject(const GameObject& templ, Transform* parent);

}  // namespace kemora
