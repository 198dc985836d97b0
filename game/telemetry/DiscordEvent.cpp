// Report texts, the first-run number and the webhook post routine.
#include "game/telemetry/DiscordEvent.h"

#include <memory>

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/services/BuildPlatform.h"
#include "engine/services/HttpClient.h"
#include "engine/services/Redact.h"
#include "game/progress/MainSetup.h"

#ifndef KEMORA_VERSION
#define KEMORA_VERSION "0.0.0"
#endif

namespace kemora {

Ref<DiscordEvent> DiscordEvent::instance;

namespace {

constexpr const char* kNewPlay = "New_Play";

// The outcome of one post, shared between the HTTP callback and the waiting routine, so a
// routine stopped with its object leaves nothing dangling; the client releases the request.
struct PostOutcome {
    bool done = false;
    HttpResult result;
};

std::shared_ptr<PostOutcome> StartPost(const std::string& link, const std::string& message) {
    auto outcome = std::make_shared<PostOutcome>();
    HttpRequest request;
    request.method = "POST";
    request.url = link;
    request.body = HttpClient::EncodeForm({{"content", message}});
    request.contentType = "application/x-www-form-urlencoded";
    request.maxBodyBytes = BodyLimit::kWebhookReply;  // a webhook answers with a few bytes at most
    HttpClient::Shared().Send(std::move(request), [outcome](const HttpResult& r) {
        outcome->result = r;
        outcome->done = true;
    });
    return outcome;
}

}  // namespace

void DiscordEvent::Start() {
    instance = this;
    ver = KEMORA_VERSION;
    Invoke(1.0, [this] { SetData(); });
    if (MainSetup::IsPhoneBuild()) discorrdLink = discorrdMobile;
}

void DiscordEvent::SetData() {
    if (Prefs::HasKey(kNewPlay)) return;
    const int n = Random::Range(1, 99999999);
    // The report is composed before the number is stored, so it starts with an empty number.
    SendNewUser(std::to_string(n) + " Mới chơi");
    Prefs::SetString(kNewPlay, std::to_string(n));
    Prefs::Save();
}

std::string DiscordEvent::BuildMessage(const std::string& mess) const {
    return Prefs::GetString(kNewPlay) + " " + mess + " " + Localization::currentLanguage() + " |" + ver +
           " |" + BuildPlatform::Label();
}

void DiscordEvent::SendEvent(const std::string& link, const std::string& mess) {
    const std::string message = BuildMessage(mess);
    StartCoroutine(SendWebhook(link, message, [](bool ok) {
        if (ok) Log::Info("good");
    }));
}

Routine DiscordEvent::SendWebhook(std::string link, std::string message, std::function<void(bool)> action) {
    if (link.empty()) {
        Log::Info("Discord report not sent: endpoint not set");
        co_return;
    }
    std::shared_ptr<PostOutcome> outcome = StartPost(link, message);
    // The frame keeps the outcome alive; the predicate holds only a plain pointer (g++ may destroy
    // the temporaries of a co_await expression twice, which a captured shared_ptr does not survive).
    const PostOutcome* state = outcome.get();
    co_await WaitUntil([state] { return state->done; });
    if (!outcome->result.ok) {
        Log::Error(Redact::Text(outcome->result.error));
        action(false);
    } else {
        action(true);
    }
}

void DiscordEvent::SendNewUser(const std::string& title) { SendEvent(discorrdLink.newUser, title); }
void DiscordEvent::SendOtherEvent(const std::string& title) { SendEvent(discorrdLink.otherEvent, title); }
void DiscordEvent::SendADS(const std::string& title) { SendEvent(discorrdLink.ads, title); }
void DiscordEvent::Purchase(const std::string& title) { SendEvent(discorrdLink.webhook_link_purchase, title); }

void DiscordEvent::SendLv5(int32_t lv) {
    SendEvent(discorrdLink.webhook_link_LV5, "Level up: " + std::to_string(lv));
}

void DiscordEvent::SendLv10OrBiger(int32_t lv) {
    SendEvent(discorrdLink.webhook_link_LV10ORbIGER, "Level up: " + std::to_string(lv));
}

void DiscordEvent::OnlineRoomCreated(const std::string& roomid, int32_t userInRoom) {
    SendEvent(discorrdLink.webhook_link_Online_Room,
              " Play Room " + roomid + " have " + std::to_string(userInRoom) + " user");
}

void DiscordEvent::OnlineRoomUsserJoin(const std::string& roomid, const std::string& playerCount) {
    SendEvent(discorrdLink.webhook_link_Online_Room, " Join Room " + roomid + "  " + playerCount + " player ");
}

void DiscordEvent::OnlineRoomMake(const std::string& roomid) {
    SendEvent(discorrdLink.webhook_link_Online_Room, " Create_Room " + roomid + " ");
}

void DiscordEvent::FinishMatch(int32_t step, bool iswIN, bool isOnline, int32_t timeEnd, int32_t top) {
    const std::string mess = " (trận " + std::to_string(step) + (iswIN ? " Thắng top " : " thua top ") +
                             std::to_string(top) + (isOnline ? " ONLINE" : " OFFLINE") + " TIME " +
                             std::to_string(timeEnd) + ")";
    SendEvent(isOnline ? discorrdLink.webhook_link_Online_Room : discorrdLink.webhook_link_FINISH_MATCH, mess);
}

void DiscordEvent::FinishMatchSimulator(int32_t step, const std::string& leveInfor) {
    SendEvent(discorrdLink.webhook_link_FINISH_MATCH_Simulator,
              " Vừa chơi " + std::to_string(step) + " " + leveInfor);
}

}  // namespace kemora
