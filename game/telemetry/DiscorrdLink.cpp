// Endpoints from the services settings file.
#include "game/telemetry/DiscorrdLink.h"

#include "engine/services/ServicesConfig.h"

namespace kemora {

// Fills each field from the entry with the field's own name under the given kind. An entry that is
// empty stays empty, and DiscordEvent::SendWebhook then logs and posts nothing.
DiscorrdLink DiscorrdLink::FromSettings(const std::string& kind) {
    const ServicesConfig& c = ServicesConfig::Get();
    DiscorrdLink l;
    l.webhook_link_purchase = c.Webhook(kind, "webhook_link_purchase");
    l.webhook_link_LV5 = c.Webhook(kind, "webhook_link_LV5");
    l.webhook_link_LV10ORbIGER = c.Webhook(kind, "webhook_link_LV10ORbIGER");
    l.webhook_link_Online_Room = c.Webhook(kind, "webhook_link_Online_Room");
    l.webhook_link_FINISH_MATCH = c.Webhook(kind, "webhook_link_FINISH_MATCH");
    l.webhook_link_FINISH_MATCH_Simulator = c.Webhook(kind, "webhook_link_FINISH_MATCH_Simulator");
    // This has to come after webhook_link_FINISH_MATCH is read above, or the fallback would copy
    // an empty string.
    if (l.webhook_link_FINISH_MATCH_Simulator.empty())
        l.webhook_link_FINISH_MATCH_Simulator = l.webhook_link_FINISH_MATCH;
    l.otherEvent = c.Webhook(kind, "otherEvent");
    l.newUser = c.Webhook(kind, "newUser");
    l.ads = c.Webhook(kind, "ads");
    return l;
}

}  // namespace kemora
