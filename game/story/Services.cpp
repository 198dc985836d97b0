// Presence-tested calls into the services the story uses.
#include "game/story/Services.h"

#include "game/ads/AdmobManager.h"
#include "game/ads/FirebaseInit.h"
#include "game/sound/SoundManager.h"
#include "game/telemetry/DiscordEvent.h"

namespace kemora {

// Forwards each call to a service's shared instance, or to the shakeCamera callback, and does
// nothing when that is absent, so story code can call without checking. No call reports whether
// its service was there.
std::function<void(float, float)> Services::shakeCamera;

void Services::PlaySFXUI(const std::string& name) {
    if (SoundManager::instance) SoundManager::instance->PlaySFXUI(name);
}

void Services::StopUi() {
    if (SoundManager::instance) SoundManager::instance->StopUi();
}

void Services::StopBackgroundMusic() {
    // Fades the music out rather than cutting it.
    if (SoundManager* sm = SoundManager::instance.get()) sm->FadeMusicOut();
}

void Services::ShowAdInter() {
    if (AdmobManager::instance) AdmobManager::instance->ShowAdInter();
}

void Services::ShowRewardedAd(std::function<void()> onReward) {
    // Without an advert manager onReward is dropped uncalled, so a caller must not wait for it to
    // continue.
    if (AdmobManager::instance) AdmobManager::instance->ShowRewardedAd(std::move(onReward));
}

void Services::OnShowInterOnmenuClick() {
    if (AdmobManager::instance) AdmobManager::instance->OnShowInterOnmenuClick();
}

void Services::HideBanner() {
    if (AdmobManager::instance) AdmobManager::instance->HideBanner();
}

void Services::SendOtherEvent(const std::string& text) {
    if (DiscordEvent::instance) DiscordEvent::instance->SendOtherEvent(text);
}

void Services::LogLevel(int level) {
    if (FirebaseInit::instance) FirebaseInit::instance->LogLevel(level);
}

void Services::ShakeCamera(float duration, float strength) {
    // The test is needed because calling an empty std::function throws std::bad_function_call.
    if (shakeCamera) shakeCamera(duration, strength);
}

}  // namespace kemora
