// Whole-process runs of the kemora executable through popen, and mkdtemp data folders.
#include "tests/support/KemoraProcess.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kemora {

ProcessResult RunKemora(const std::string& args, Stderr err) {
    // The pipe carries only stdout, so stderr reaches r.out only through 2>&1. The shell parses
    // args, so callers must quote spaces themselves.
    std::string cmd = std::string(KEMORA_BIN) + " " + args + (err == Stderr::Merge ? " 2>&1" : " 2>/dev/null");
    ProcessResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Called only after reading to end of file; closing earlier could kill a child still writing.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string TempDir(const std::string& tag) {
    std::string pattern = "/tmp/kemora-" + tag + "-XXXXXX";
    std::vector<char> tmpl(pattern.begin(), pattern.end());
    // mkdtemp overwrites the X's in place, so it needs a writable, terminated buffer.
    tmpl.push_back('\0');
    const char* dir = mkdtemp(tmpl.data());
    return dir ? dir : "";
}

}  // namespace kemora
