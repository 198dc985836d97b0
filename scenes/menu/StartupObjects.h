// The platform-service objects the menu scene starts with: the ad manager, the remote
// configuration and analytics start-up, and the webhook reporter.
#pragma once

namespace kemora {
class World;
// Creates them once per run, configured from services.json, on objects that outlive scene
// loads (the level scene reaches them through their instances). Later calls do nothing while
// they are alive, so any scene may call it. The platform reaches them through the build
// settings, not the run options.
void AddStartupObjects(World& world);
}  // namespace kemora
