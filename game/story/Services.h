// The story's calls into the services built beside it: named UI sounds and the menu music
// (SoundManager), adverts (AdmobManager), the webhook reporter (DiscordEvent), analytics
// (FirebaseInit) and the camera shake (wired by the camera manager). Each call tests its
// service for presence first; without it nothing happens.
#pragma once
#include <functional>
#include <string>

namespace kemora {

class Services {
public:
    // CameraManager.instance.Shake(duration, strength); set by the camera manager.
    static std::function<void(float, float)> shakeCamera;

    static void PlaySFXUI(const std::string& name);
    static void StopUi();
    static void StopBackgroundMusic();
    static void ShowAdInter();
    static void ShowRewardedAd(std::function<void()> onReward);
    static void OnShowInterOnmenuClick();
    static void HideBanner();
    static void SendOtherEvent(const std::string& text);
    static void LogLevel(int level);
    static void ShakeCamera(float duration, float strength);
};

}  // namespace kemora
