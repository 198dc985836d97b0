// Builds the settings panel (the persistent Setting singleton with its pages: general, photos,
// layout editor; the quit confirmation and the reset overlay) and the menu's button that opens it.
#pragma once

namespace kemora {

class Setting;
class World;
class Transform;

// Builds a panel in the current scene. When one already lives (a reloaded menu), the copy
// destroys itself as it wakes.
Setting* BuildSettingsPanel(World& world);
// A round settings button in the top-right corner of the menu.
void AddSettingsButton(World& world);
// Hooks the level interface to the panel: its avatar button opens the photo page and its
// continue action reloads every picker, label, billboard and character head.
void ConnectSettingsToLevel();

}  // namespace kemora
