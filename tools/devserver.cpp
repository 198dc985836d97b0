// Local development server on 127.0.0.1: serves the remote configuration, receives webhook reports
// and analytics batches, prints each one on a line (tokens hidden) and appends it to a log file.

// Usage: devserver [PORT] [--config FILE] [--log FILE]
//   PORT            listening port on 127.0.0.1 (default 8765)
//   --config FILE   JSON object served at GET /config; string values as they are, other values
//                   as their JSON text. Re-read on every request, so edits apply at once.
//   --log FILE      where received reports are appended, one JSON line each
//                   (default devserver-reports.log)
// Routes: GET /config, POST /api/webhooks/<id>/<token> (form field "content"), POST /analytics
// (JSON body), GET /reports (everything received, as a JSON array), DELETE /reports (forget it).
#include "engine/services/HttpClient.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

namespace {

using nlohmann::json;

struct Reports {
    std::mutex mutex;
    json all = json::array();
    std::string logPath;

    void Add(json report, const std::string& line) {
        std::lock_guard lock(mutex);
        std::cout << line << std::endl;
        std::ofstream(logPath, std::ios::app) << report.dump() << '\n';
        all.push_back(std::move(report));
    }
};

json LoadConfig(const std::string& path, std::string& error) {
    json out = json::object();
    if (path.empty()) return out;
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return out;
    }
    json file = json::parse(in, nullptr, false);
    if (!file.is_object()) {
        error = path + " is not a JSON object";
        return out;
    }
    for (auto& [key, value] : file.items()) out[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return out;
}

int Usage() {
    std::cerr << "usage: devserver [PORT] [--config FILE] [--log FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8765;
    std::string configPath;
    Reports reports;
    reports.logPath = "devserver-reports.log";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--config" && i + 1 < argc) {
            configPath = argv[++i];
        } else if (arg == "--log" && i + 1 < argc) {
            reports.logPath = argv[++i];
        } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
            port = std::stoi(arg);
            if (port <= 0 || port > 65535) return Usage();
        } else {
            return Usage();
        }
    }

    httplib::Server server;
    server.Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        std::string error;
        json config = LoadConfig(configPath, error);
        if (!error.empty()) std::cerr << "config: " << error << std::endl;
        res.set_content(config.dump(), "application/json");
    });
    server.Post(R"(/api/webhooks/([^/]+)/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string content = req.get_param_value("content");
        json report = {{"kind", "webhook"}, {"id", req.matches[1].str()}, {"content", content}};
        reports.Add(report, "webhook " + kemora::HttpClient::RedactUrl(req.path) + " content=" + json(content).dump());
        res.status = 204;
    });
    server.Post("/analytics", [&](const httplib::Request& req, httplib::Response& res) {
        json batch = json::parse(req.body, nullptr, false);
        if (batch.is_discarded()) {
            res.status = 400;
            res.set_content("analytics batch is not JSON", "text/plain");
            return;
        }
        json report = {{"kind", "analytics"}, {"batch", batch}};
        reports.Add(report, "analytics " + batch.dump());
        res.status = 204;
    });
    server.Get("/reports", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(reports.mutex);
        res.set_content(reports.all.dump(), "application/json");
    });
    server.Delete("/reports", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(reports.mutex);
        reports.all = json::array();
        res.status = 204;
    });

    if (!server.bind_to_port("127.0.0.1", port)) {
        std::cerr << "devserver: cannot listen on 127.0.0.1:" << port << std::endl;
        return 1;
    }
    std::cout << "devserver listening on http://127.0.0.1:" << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
