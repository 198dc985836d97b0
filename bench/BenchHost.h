// What every figure of the benches carries: the host it was taken on (cores, CPU model), the
// load average while it was taken, and the floor of a bare SDL2 + OpenGL window measured in the
// same run (clear and present, nothing else), so a frame time can be read as a multiple of what
// this host gives an empty window at that moment. Also: running the real kemora binary as a
// child and reading its own peak resident memory.
#pragma once
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kemora::bench {

inline std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) {
            size_t at = line.find(':');
            return at == std::string::npos ? line : line.substr(at + 2);
        }
    return "unknown CPU";
}

// The 1-minute load average now (-1 when it cannot be read).
inline double LoadAverage1() {
    double load[3] = {-1, -1, -1};
    if (getloadavg(load, 3) < 1) return -1;
    return load[0];
}

// The host in one line, for the benchmark's context (printed above its table).
inline void AddHostContext() {
    benchmark::AddCustomContext("host", std::to_string(std::thread::hardware_concurrency()) + " cores, " + CpuModel());
    char load[32];
    std::snprintf(load, sizeof load, "%.1f", LoadAverage1());
    benchmark::AddCustomContext("load_at_start", load);
}

inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

struct Floor {
    double median = 0, p99 = 0;
    bool ok = false;
};

// In a child process (SDL and GL are never started in the bench's own process, whose scenes
// run in children of their own): a window of w x h with an OpenGL 3.3 core context, vsync off,
// and `frames` frames of event pump, clear, glFinish and present — the loop a kemora frame
// runs with nothing drawn.
inline Floor MeasureFloor(int w, int h, int frames = 600) {
    Floor f;
    int fds[2];
    if (pipe(fds) != 0) return f;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                           SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!win) _exit(3);
        SDL_GLContext ctx = SDL_GL_CreateContext(win);
        if (!ctx) _exit(4);
        SDL_GL_SetSwapInterval(0);
        std::vector<double> ms;
        auto last = std::chrono::steady_clock::now();
        const int warm = 60;
        for (int i = 0; i < frames + warm; ++i) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
            glViewport(0, 0, w, h);
            glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glFinish();
            SDL_GL_SwapWindow(win);
            auto now = std::chrono::steady_clock::now();
            if (i >= warm) ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        double out[2] = {Percentile(ms, 0.5), Percentile(ms, 0.99)};
        _exit(write(fds[1], out, sizeof out) == ssize_t(sizeof out) ? 0 : 5);
    }
    close(fds[1]);
    double in[2] = {0, 0};
    ssize_t got = read(fds[0], in, sizeof in);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got == ssize_t(sizeof in)) {
        f.median = in[0];
        f.p99 = in[1];
        f.ok = true;
    }
    return f;
}

// build/app/kemora beside build/bench/.
inline std::string KemoraPath() {
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "app" / "kemora").string();
}

struct ProcessRun {
    int status = -1;
    double peakMiB = 0;  // the process's own peak resident set (its VmHWM, from wait4)
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system time of the process, every thread
    std::string output;  // stdout and stderr
};

// Runs the real kemora binary with `args` and waits for it.
inline ProcessRun RunKemora(const std::vector<std::string>& args) {
    ProcessRun r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    const std::string bin = KemoraPath();
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(bin.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakMiB = double(usage.ru_maxrss) / 1024.0;
    r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return r;
}

}  // namespace kemora::bench
