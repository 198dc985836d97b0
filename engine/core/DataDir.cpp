// Data and content folder lookup.
#include "engine/core/DataDir.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"

namespace kemora {
namespace {
std::string g_data;
bool g_created = false;
std::string g_content;
}  // namespace

// Clearing g_created makes the next Path() create the new folder as well.
void DataDir::Override(const std::string& dir) {
    g_data = dir;
    g_created = false;
}

// The first call settles the folder, and later changes to the environment are not seen. With
// XDG_DATA_HOME unset or empty and HOME "/h" it is "/h/.local/share/kemora".
const std::string& DataDir::Path() {
    if (g_data.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg)
            g_data = std::string(xdg) + "/kemora";
        else
            g_data = std::string(home && *home ? home : ".") + "/.local/share/kemora";
    }
    if (!g_created) {
        std::error_code ec;
        std::filesystem::create_directories(g_data, ec);
        if (ec) Log::Error("DATA: cannot create the data folder " + Log::Escaped(g_data) + ": " + ec.message());
        // Set even after a failure, so the error is logged once and creation is not tried again
        // until an Override.
        g_created = true;
    }
    return g_data;
}

std::string DataDir::File(const std::string& name) { return Path() + "/" + name; }

void ContentDir::Override(const std::string& dir) { g_content = dir; }

const std::string& ContentDir::Path() {
    if (g_content.empty()) {
        const char* env = std::getenv("KEMORA_CONTENT");
        // The variable wins over the folder fixed at build time. Unlike the data folder, this one
        // is not created.
        g_content = env && *env ? env : KEMORA_CONTENT_DIR;
    }
    return g_content;
}

std::string ContentDir::File(const std::string& relative) { return Path() + "/" + relative; }

}  // namespace kemora
