// Local development server on 127.0.0.1: serves the remote configuration, receives webhook reports
// and analytics batches, prints each one on a line (tokens hidden) and appends it to a log file.

// It also serves a content folder to the browser build's live reload (?dev&content=URL: F5 in
// the page fetches the folder from here into the game and reloads the level).
// Usage: devserver [PORT] [--config FILE] [--log FILE] [--content DIR]
//   PORT            listening port on 127.0.0.1 (default 8765)
//   --config FILE   JSON object served at GET /config; string values as they are, other values
//                   as their JSON text. Re-read on every request, so edits apply at once.
//   --log FILE      where received reports are appended, one JSON line each
//                   (default devserver-reports.log)
//   --content DIR   the content folder GET /content/files and /content/file serve
// Routes: GET /config, POST /api/webhooks/<id>/<token> (form field "content"), POST /analytics
// (JSON body), GET /reports (everything received, as a JSON array), DELETE /reports (forget it),
// GET /content/files (the folder's files: [{"path": "levels/level_03.json", "size": 1234}]) and
// GET /content/file?path=levels/level_03.json (one file's bytes). Content is read by the game's
// own content reader: names inside the folder only (no "..", no link out, regular files, at most
// 32 MiB); editor leftovers are not listed. Pages may read the content only from a loopback
// origin (127.0.0.1 or localhost on any port): a site the developer visits cannot.
#include "engine/core/ContentFile.h"
#include "engine/core/ContentWatcher.h"
#include "engine/services/HttpClient.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
    std::cerr << "usage: devserver [PORT] [--config FILE] [--log FILE] [--content DIR]\n";
    return 2;
}

// The page's origin when it is one on this machine (http://127.0.0.1:PORT, http://localhost:PORT),
// else "": only such pages are let read the content.
std::string LoopbackOrigin(const httplib::Request& req) {
    const std::string origin = req.get_header_value("Origin");
    for (const char* host : {"http://127.0.0.1", "http://localhost"}) {
        const std::string h = host;
        if (origin == h) return origin;
        if (origin.compare(0, h.size() + 1, h + ":") == 0 && origin.size() > h.size() + 1 &&
            origin.find_first_not_of("0123456789", h.size() + 1) == std::string::npos)
            return origin;
    }
    return {};
}

// Whether a request may read the content: no Origin (a tool, a page of this server) or a loopback one.
bool MayRead(const httplib::Request& req, httplib::Response& res) {
    if (!req.has_header("Origin")) return true;
    const std::string origin = LoopbackOrigin(req);
    if (origin.empty()) {
        res.status = 403;
        res.set_content("the content is served to pages on this machine only", "text/plain");
        return false;
    }
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Vary", "Origin");
    return true;
}

json ListContent(const std::string& root) {
    namespace fs = std::filesystem;
    json files = json::array();
    std::error_code ec;
    std::vector<std::string> found;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        if (kemora::IsEditorLeftover(it->path().filename().string())) continue;
        if (!kemora::LiesInside(root, it->path().string())) continue;
        found.push_back(fs::relative(it->path(), root, ec).generic_string());
    }
    std::sort(found.begin(), found.end());
    for (const std::string& rel : found) {
        const auto size = fs::file_size(fs::path(root) / rel, ec);
        files.push_back({{"path", rel}, {"size", ec ? 0 : size}});
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8765;
    std::string configPath, contentDir;
    Reports reports;
    reports.logPath = "devserver-reports.log";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--config" && i + 1 < argc) {
            configPath = argv[++i];
        } else if (arg == "--log" && i + 1 < argc) {
            reports.logPath = argv[++i];
        } else if (arg == "--content" && i + 1 < argc) {
            contentDir = argv[++i];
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

    server.Get("/content/files", [&](const httplib::Request& req, httplib::Response& res) {
        if (!MayRead(req, res)) return;
        if (contentDir.empty()) {
            res.status = 404;
            res.set_content("no content folder (start with --content DIR)", "text/plain");
            return;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_content(ListContent(contentDir).dump(), "application/json");
    });
    server.Get("/content/file", [&](const httplib::Request& req, httplib::Response& res) {
        if (!MayRead(req, res)) return;
        const std::string rel = req.get_param_value("path");
        std::string bytes, why;
        if (contentDir.empty() || !kemora::ReadContentFile(contentDir, rel, bytes, why)) {
            res.status = contentDir.empty() || why == "missing" ? 404 : 403;
            res.set_content(contentDir.empty() ? "no content folder" : rel + " " + why, "text/plain");
            std::cerr << "content: " << json(rel).dump() << " refused: " << why << std::endl;
            return;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_content(bytes, "application/octet-stream");
    });

    if (!server.bind_to_port("127.0.0.1", port)) {
        std::cerr << "devserver: cannot listen on 127.0.0.1:" << port << std::endl;
        return 1;
    }
    std::cout << "devserver listening on http://127.0.0.1:" << port
              << (contentDir.empty() ? "" : " (content from " + contentDir + ")") << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
