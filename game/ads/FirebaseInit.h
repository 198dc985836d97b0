// Start-up of remote configuration and analytics in the main menu: once the services are ready
// it logs the app-open event, registers the ad manager's current settings as the default of
// "admodData", fetches the remote configuration and replaces the ad settings with the fetched
// record (phone builds only). Also the level and named analytics events other code sends.
#pragma once
#include <atomic>
#include <memory>
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class AdmobManager;

class FirebaseInit : public Component {
public:
    static Ref<FirebaseInit> instance;

    std::string admodData;
    Ref<AdmobManager> admobManager;

    void LogLevel(int32_t level);
    void LogeEvent(const std::string& ev);
    void InitRemoteConfig();
    void FetchRemoteConfig();
    void ApplyRemoteConfig();

    // The services reported ready (events are kept only then).
    bool ready() const { return ready_; }

protected:
    void Start() override;

private:
    Routine StartUp();
    bool ready_ = false;
    // Set by the answer check (on the HTTP worker): the last refused answer held a value that
    // is not an ad-settings record, rather than no value at all.
    std::shared_ptr<std::atomic<bool>> refusedInvalid_ = std::make_shared<std::atomic<bool>>(false);
    // Set by the check when the answer held no value for the key (a server without one).
    std::shared_ptr<std::atomic<bool>> refusedNoValue_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kemora
