// The upright pose and the way back.
#include "scenes/ui/PortraitPose.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

namespace kemora {

// Checks each update whether the screen has turned, and only on a change moves the object between
// its portrait pose and the landscape pose it saved.
bool PortraitPose::Upright() { return !Canvas::lockLandscape && Screen::height() > Screen::width(); }

void PortraitPose::Update() {
    const bool upright = Upright();
    if (upright == upright_) return;
    upright_ = upright;
    Transform& t = transform();
    Camera* cam = gameObject().GetComponent<Camera>();
    // upright_ starts false, so the first change is always out of landscape and this saves the
    // pose before anything moves it.
    if (!landscape_) landscape_ = Pose{t.localPosition, cam ? cam->fieldOfView : 0.0f};
    const Pose& to = upright ? portrait : *landscape_;
    t.localPosition = to.position;
    if (cam && to.fieldOfView > 0.0f) cam->fieldOfView = to.fieldOfView;
}

}  // namespace kemora
