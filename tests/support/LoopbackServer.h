// A real HTTP server on 127.0.0.1 for platform-service tests: webhook posts, a remote
// configuration document and analytics batches, all recorded. Plus helpers to drive a test
// world while requests travel (the shared HTTP client is polled every frame).
#pragma once
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/services/HttpClient.h"
#include "tests/support/TestWorld.h"

namespace kemora {

class LoopbackServer {
public:
    struct Received {
        std::string path;     // as requested (tokens included: tests only)
        std::string webhookId;
        std::string content;  // the form field "content"
        std::string body;
    };

    LoopbackServer() {
        server_.Post(R"(/api/webhooks/(\d+)/([\w-]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            webhooks_.push_back({req.path, req.matches[1], req.get_param_value("content"), req.body});
            res.status = status_;
        });
        server_.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(configDelayMs_.load()));
            if (const std::size_t total = streamBytes_.load()) {
                // A huge answer made on the fly: the start of a JSON object, then filler.
                {
                    std::lock_guard lock(mutex_);
                    ++configGets_;
                }
                res.set_content_provider(total, "application/json",
                                         [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                             static const std::string head = R"({"admodData":")";
                                             std::string chunk(std::min<std::size_t>(length, 64 << 10), 'a');
                                             for (std::size_t i = offset; i < head.size() && i - offset < chunk.size(); ++i)
                                                 chunk[i - offset] = head[i];
                                             if (!sink.write(chunk.data(), chunk.size())) return false;
                                             streamedSent_ += chunk.size();
                                             return true;
                                         });
                return;
            }
            std::lock_guard lock(mutex_);
            ++configGets_;
            res.status = configStatus_;
            res.set_content(config_, "application/json");
        });
        server_.Post("/analytics", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            analytics_.push_back(req.body);
            res.status = status_ == 204 ? 204 : status_;
        });
        server_.set_keep_alive_max_count(1);  // no idle connections to wait for at shutdown
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // A webhook URL of the real form: 19-digit id, 68-character token.
    std::string Webhook(const std::string& id, const std::string& token) const {
        return Url("/api/webhooks/" + id + "/" + token);
    }
    void SetStatus(int status) { std::lock_guard lock(mutex_); status_ = status; }
    void SetConfig(std::string json, int status = 200) {
        std::lock_guard lock(mutex_);
        config_ = std::move(json);
        configStatus_ = status;
    }
    // The configuration answers with `bytes` bytes made on the fly (0: the SetConfig text).
    void SetConfigStream(std::size_t bytes) { streamBytes_ = bytes; }
    std::size_t streamedSent() const { return streamedSent_.load(); }
    // The configuration answers this much later (wall-clock), so the game runs on meanwhile.
    void SetConfigDelay(int ms) { configDelayMs_ = ms; }
    std::vector<Received> webhooks() { std::lock_guard lock(mutex_); return webhooks_; }
    std::vector<std::string> analytics() { std::lock_guard lock(mutex_); return analytics_; }
    int configGets() { std::lock_guard lock(mutex_); return configGets_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    int status_ = 204;
    std::string config_ = "{}";
    int configStatus_ = 200;
    int configGets_ = 0;
    std::atomic<int> configDelayMs_{0};
    std::atomic<std::size_t> streamBytes_{0};
    std::atomic<std::size_t> streamedSent_{0};
    std::vector<Received> webhooks_;
    std::vector<std::string> analytics_;
};

// A port nothing listens on. The socket stays bound (never listening) for the life of the test
// process, so a connection to it is refused and no other test's server can be given the port
// meanwhile (a released port could be handed straight to a server started in parallel).
inline int ClosedPort() {
    static const int port = [] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        return static_cast<int>(ntohs(addr.sin_port));  // fd kept open on purpose
    }();
    return port;
}

// Polls the shared HTTP client at the start of every frame, as the app does.
inline int PollHttpEachFrame(World& world) {
    return world.AddHook(FramePhase::Input, [] { HttpClient::Shared().Poll(); });
}

// Steps frames until pred holds, giving the HTTP worker wall-clock time between frames.
// Returns false when pred still fails after maxWallSeconds.
inline bool StepUntil(TestWorld& w, const std::function<bool()>& pred, double maxWallSeconds = 5) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        w.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lets in-flight requests finish and their callbacks run.
inline void Settle(TestWorld& w, double wallSeconds = 0.3) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (std::chrono::steady_clock::now() < end) {
        w.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace kemora
