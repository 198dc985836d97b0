// The dev server's content routes, as the browser build's live reload uses them: the real
// tools/devserver on 127.0.0.1 serving a small content folder. Files inside the folder are
// served as they are; names that lead out of it (by "..", an absolute path or a link) are
// refused; editor leftovers and links are not listed; only pages on this machine may read.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/KemoraProcess.h"

namespace kemora {
namespace {

namespace fs = std::filesystem;

// Makes the missing parent folders first, so a caller can name a nested path such as
// levels/level_00.json before levels exists. An existing file is replaced.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A port nothing listens on now (the kernel's pick for a socket closed at once).
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    // Stays 0 if making, binding or querying the socket fails, so 0 means no port was found.
    int port = 0;
    // The address was zeroed and its port left at 0, which asks the kernel to choose one;
    // getsockname then reads back the choice, in network byte order.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
        port = ntohs(at.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

class DevserverContent : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempDir("devserver");
        content_ = dir_ + "/content";
        Write(content_ + "/levels/level_00.json", R"({"index": 0})");
        Write(content_ + "/loc/en.json", R"({"L00_S01": "Hello"})");
        Write(content_ + "/levels/.level_00.json.swp", "swap");
        Write(dir_ + "/secret.txt", "not content");
        // The link's own name lies inside the content folder while its target lies outside, so a
        // check of the path's text alone would let it through.
        fs::create_symlink(dir_ + "/secret.txt", content_ + "/levels/out.json");
        port_ = FreePort();
        // Drops the program's file name and its folder, then goes down into tools: /b/app/kemora
        // gives /b/tools/devserver.
        const std::string bin = fs::path(KEMORA_BIN).parent_path().parent_path() / "tools/devserver";
        pid_ = fork();
        // The child leaves only through execl or _exit. A plain return would run the rest of the
        // tests a second time in the forked copy.
        if (pid_ == 0) {
            const std::string port = std::to_string(port_), log = dir_ + "/reports.log";
            if (!freopen("/dev/null", "w", stdout)) _exit(127);
            execl(bin.c_str(), bin.c_str(), port.c_str(), "--content", content_.c_str(), "--log", log.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only when execl fails, since on success it doesn't return.
            _exit(127);
        }
        // Up when it answers; a bounded number of tries, each a short connect.
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(1);
        // Any HTTP response ends the wait, whatever its status. The pauses add up to at most 400 x
        // 25 ms = 10 s, besides the time the requests take.
        for (int i = 0; i < 400 && !client.Get("/content/files"); ++i) usleep(25000);
    }
    void TearDown() override {
        // pid_ is -1 before the fork and after a failed one, and kill(-1) would signal every
        // process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the child, and makes sure it has ended before its folder is deleted.
            waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(dir_);
    }
    httplib::Result Get(const std::string& path, const std::string& origin = "") {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(30);
        httplib::Headers headers;
        // An empty origin sends no Origin header at all, rather than an empty one.
        if (!origin.empty()) headers.emplace("Origin", origin);
        return client.Get(path, headers);
    }

    std::string dir_, content_;
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(DevserverContent, ServesWhatLiesInsideTheFolderOnlyAndToThisMachineOnly) {
    struct Row {
        const char* name;
        std::string path;
        std::string origin;
        int status;
        std::string body;  // "" for any
    };
    const Row rows[] = {
        {"a level file", "/content/file?path=levels/level_00.json", "", 200, R"({"index": 0})"},
        {"a text table, from a page on this machine", "/content/file?path=loc/en.json", "http://127.0.0.1:8080", 200,
         R"({"L00_S01": "Hello"})"},
        {"from localhost", "/content/file?path=loc/en.json", "http://localhost:5173", 200, ""},
        {"up and out", "/content/file?path=../secret.txt", "", 403, ""},
        {"up and out, encoded", "/content/file?path=levels%2F..%2F..%2Fsecret.txt", "", 403, ""},
        {"an absolute path", "/content/file?path=/etc/hostname", "", 403, ""},
        {"a link out of the folder", "/content/file?path=levels/out.json", "", 403, ""},
        {"a folder", "/content/file?path=levels", "", 403, ""},
        {"missing", "/content/file?path=levels/level_99.json", "", 404, ""},
        {"a page of another site", "/content/file?path=loc/en.json", "http://example.com", 403, ""},
        {"a site posing as this machine", "/content/file?path=loc/en.json", "http://127.0.0.1.example.com", 403, ""},
        {"the list, for another site", "/content/files", "https://example.com", 403, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto res = Get(row.path, row.origin);
        // A missing response ends the test here, while a wrong status or body below lets the
        // remaining rows run.
        ASSERT_TRUE(res) << "the dev server answered";
        EXPECT_EQ(res->status, row.status) << res->body;
        if (!row.body.empty()) {
            EXPECT_EQ(res->body, row.body);
        }
        if (row.status == 200 && !row.origin.empty()) {
            // The header must repeat the asking page's exact origin, port included, so "*" would
            // fail.
            EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), row.origin);
        }
        // Whatever the refusal says, it must not carry the text of secret.txt.
        if (row.status != 200) {
            EXPECT_EQ(res->body.find("not content"), std::string::npos);
        }
    }
    auto list = Get("/content/files", "http://127.0.0.1:8080");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->status, 200);
    std::vector<std::string> paths;
    for (const auto& f : nlohmann::json::parse(list->body)) paths.push_back(f.at("path").get<std::string>());
    // The comparison is exact and ordered: levels before loc, with paths relative to the content
    // folder. The .swp file and out.json written in SetUp would show up as extra entries.
    EXPECT_EQ(paths, (std::vector<std::string>{"levels/level_00.json", "loc/en.json"}))
        << "no editor leftover, no link";
}

}  // namespace
}  // namespace kemora
