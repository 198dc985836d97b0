// The webhook endpoints of the reporter, one full URL per kind of report, and the empty record
// kept beside it. The URLs carry tokens: they come from services.json, never from code.
#pragma once
#include <string>

namespace kemora {

struct DiscorrdLink {
    std::string webhook_link_purchase;
    std::string webhook_link_LV5;
    std::string webhook_link_LV10ORbIGER;
    std::string webhook_link_Online_Room;
    std::string webhook_link_FINISH_MATCH;
    std::string webhook_link_FINISH_MATCH_Simulator;
    std::string otherEvent;
    std::string newUser;
    std::string ads;

    // The endpoints services.json gives for a build kind ("mobile" or "pc"); unset ones are
    // empty. webhook_link_FINISH_MATCH_Simulator falls back to webhook_link_FINISH_MATCH.
    static DiscorrdLink FromSettings(const std::string& kind);
};

struct DiscorrdOS {};

}  // namespace kemora
