// The webhook reporter: posts one-line text reports (a new player, each finished level, each ad
// shown) as a form with the single field "content" to Discord webhooks. Every report carries
// the player's random number, language, app version and platform. Fire-and-forget: nothing
// waits for a report, and a failed one is logged and dropped.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/telemetry/DiscorrdLink.h"

namespace kemora {

class DiscordEvent : public Component {
public:
    static Ref<DiscordEvent> instance;

    DiscorrdLink discorrdLink;
    DiscorrdLink discorrdMobile;
    DiscorrdLink discorrdPC;
    std::string Message;
    std::string Subject;

    void SendNewUser(const std::string& title);
    void SendOtherEvent(const std::string& title);
    void SendADS(const std::string& title);
    void Purchase(const std::string& title);
    void SendLv5(int32_t lv);
    void SendLv10OrBiger(int32_t lv);
    void OnlineRoomCreated(const std::string& roomid, int32_t userInRoom);
    void OnlineRoomUsserJoin(const std::string& roomid, const std::string& playerCount);
    void OnlineRoomMake(const std::string& roomid);
    void FinishMatch(int32_t step, bool iswIN, bool isOnline, int32_t timeEnd, int32_t top);
    void FinishMatchSimulator(int32_t step, const std::string& leveInfor);

    void SendEvent(const std::string& link, const std::string& mess);
    // The "content" of a report: number, " ", mess, " " language, " |" version, " |" platform.
    std::string BuildMessage(const std::string& mess) const;

protected:
    void Start() override;

private:
    void SetData();
    Routine SendWebhook(std::string link, std::string message, std::function<void(bool)> action);
    std::string ver;
};

}  // namespace kemora
