// The platform-service objects the menu scene starts with: the ad manager, the remote
// configuration and analytics start-up, and the webhook reporter.
#pragma once

namespace kemora {
class World;
struct Options;
// Creates them once per run, configured from services.json, on objects that outlive scene
// loads (the level scene reaches them through their instances). Later calls do nothing while
// they are alive, so any scene may call it.
void AddStartupObjects(World& world, const Options& options);
}  // namespace kemora
