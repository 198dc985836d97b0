// Remote configuration and analytics start-up; every step and continuation runs on the main loop.
#include "game/ads/FirebaseInit.h"

#include "engine/core/Log.h"
#include "engine/services/Analytics.h"
#include "engine/services/BuildPlatform.h"
#include "engine/services/HttpClient.h"
#include "engine/services/RemoteConfig.h"
#include "game/ads/AdmobManager.h"
#include "game/progress/MainSetup.h"

namespace kemora {

Ref<FirebaseInit> FirebaseInit::instance;

void FirebaseInit::Start() {
    if (!instance) instance = this;
    StartCoroutine(StartUp());
}

Routine FirebaseInit::StartUp() {
    // The dependency check answers asynchronously, like the real services' check.
    co_await NextFrame();
    ServicesStatus status = RemoteConfig::CheckDependencies();
    if (status != ServicesStatus::Available) {
        Log::Error(std::string("❌ Firebase lỗi: ") + StatusName(status));
        co_return;
    }
    ready_ = true;
    Log::Info("🔥 Firebase Ready!");
    Analytics::LogEvent("app_open");
    if (MainSetup::instance && MainSetup::instance->isMobile) {
        if (!admobManager) co_return;
        admodData = admobManager->admodSetup.ToJson();
        InitRemoteConfig();
    }
}

void FirebaseInit::LogLevel(int32_t level) {
    if (ready_) Analytics::LogEvent("level_" + std::to_string(level));
}

void FirebaseInit::LogeEvent(const std::string& ev) {
    if (ready_) Analytics::LogEvent(ev);
}

void FirebaseInit::InitRemoteConfig() {
    RemoteConfig::Default().SetDefaults({{"admodData", admodData}});
    // Only an answer that holds a readable ad-settings record may replace the active one. An
    // answer without the value (such as {}) is "no server value": what is active (the last good
    // configuration, or the default) applies. A value that is not a record (not a string, not
    // JSON) keeps the last good configuration, or without one the running settings.
    const std::string key = BuildPlatform::IsIOS() ? "admodDataIOS" : "admodData";
    auto invalid = refusedInvalid_;
    auto noValue = refusedNoValue_;
    RemoteConfig::Default().SetValidator(
        [key, invalid, noValue](const RemoteConfig::Values& values, const RemoteConfig::Values& others, std::string& why) {
            invalid->store(false);
            noValue->store(false);
            if (others.count(key)) {
                invalid->store(true);
                why = key + " is not text; does not parse as AdmodSetup";
                return false;
            }
            auto it = values.find(key);
            if (it == values.end() || it->second.empty()) {
                noValue->store(true);
                why = "no " + key + " value";
                return false;
            }
            AdmodSetup parsed;
            // Quietly: the record is read (and its faults warned) once, when it applies.
            if (!AdmodSetup::FromJson(it->second, parsed, false)) {
                invalid->store(true);
                why = key + " does not parse as AdmodSetup";
                return false;
            }
            return true;
        });
    FetchRemoteConfig();
}

void FirebaseInit::FetchRemoteConfig() {
    Log::Info("⬇️ Fetch Remote Config...");
    Ref<FirebaseInit> self = this;
    refusedNoValue_->store(false);
    RemoteConfig::Default().Fetch(0, [self](const FetchResult& fetched) {
        if (!self) return;
        // A failed fetch still activates and applies: the values last activated on this device,
        // or the registered default.
        // Said as it happened: a server that answered without the value is no failure (the
        // default applies), an answer refused as unreadable is not a failed fetch either.
        const char* key = BuildPlatform::IsIOS() ? "admodDataIOS" : "admodData";
        if (fetched.ok) {
        } else if (fetched.refused && self->refusedNoValue_->load()) {
            Log::Info(std::string("Remote Config: the server has no ") + key +
                      " value; the settings last activated on this device (or the default) apply");
        } else if (fetched.refused) {
            Log::Warning("⚠️ Remote Config answer refused (" + HttpClient::RedactUrl(fetched.error) +
                         "); the last good settings stay");
        } else {
            Log::Warning("⚠️ Fetch Remote Config failed: " + HttpClient::RedactUrl(fetched.error));
        }
        // A refused answer (empty, not a record) never replaces anything: the last good
        // configuration kept on this device applies; without one the running settings stay.
        const bool keepRunning = fetched.refused && self->refusedInvalid_->load() &&
                                 !RemoteConfig::Default().HasActive(BuildPlatform::IsIOS() ? "admodDataIOS" : "admodData");
        RemoteConfig::Default().Activate([self, keepRunning](bool) {
            if (self && !keepRunning) self->ApplyRemoteConfig();
        });
    });
}

void FirebaseInit::ApplyRemoteConfig() {
    admodData = RemoteConfig::Default().GetString("admodData");
    if (BuildPlatform::IsIOS()) admodData = RemoteConfig::Default().GetString("admodDataIOS");
    if (admodData.empty()) {
        Log::Warning("⚠️ admodData rỗng");
        return;
    }
    if (!admobManager) return;
    AdmodSetup parsed;
    if (!AdmodSetup::FromJson(admodData, parsed)) {
        Log::Warning("AdmodSetup JSON does not parse; settings kept");
        return;
    }
    admobManager->admodSetup = parsed;
    Log::Info("✅ Parse AdmodSetup OK");
}

}  // namespace kemora
