// Step-wise delayed routines as C++20 coroutines. A routine is started by a component
// (Component::StartCoroutine), runs at once up to its first wait, and is resumed by the
// world's scheduler in a stable order. It stops when its object is deactivated or destroyed.
//
//   Routine Blink() {
//       co_await Wait(0.5);          // scaled game time; stands still at time scale 0
//       co_await WaitRealtime(1.0);  // real time
//       co_await NextFrame();
//       co_await WaitUntil([&] { return ready; });
//       co_await Other();            // runs another routine to its end
//   }
#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace kemora {

class Component;
struct RoutineTask;

enum class WaitKind : uint8_t { None, NextFrame, Scaled, Realtime, Until, Task };

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    // Awaiting a routine runs it inside the awaiting one until it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() noexcept {}

    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// A started routine, as the scheduler sees it.
struct TimeState;

struct RoutineTask {
    uint64_t id = 0;
    const TimeState* clock = nullptr;
    Component* owner = nullptr;        // cleared when the owner dies
    std::coroutine_handle<> top;       // the outermost frame; destroying it destroys the rest
    std::coroutine_handle<> leaf;      // the frame to resume
    WaitKind kind = WaitKind::None;
    uint64_t startFrame = 0;
    double start = 0;
    double duration = 0;
    std::function<bool()> until;
    uint64_t awaited = 0;              // id of a task this one waits for
    bool done = false;
    bool stopped = false;
    bool finished = false;             // frames destroyed, owner let go (the scheduler's sweep)
    RoutineTask* prevOfOwner = nullptr;  // the owner's tasks, a list the owner's death walks
    RoutineTask* nextOfOwner = nullptr;
};

// Handle to a started routine, for stopping it or waiting for it. Reads as not running once
// the routine has ended or was stopped.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace detail {
void Suspend(Routine::Handle h, WaitKind kind, double duration, uint64_t awaited);
void SuspendUntil(Routine::Handle h, std::function<bool()> until);
}  // namespace detail

// A wait on the clock, a frame or another routine: no allocation per wait.
struct WaitAwaiter {
    WaitKind kind;
    double duration = 0;
    uint64_t awaited = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::Suspend(h, kind, duration, awaited); }
    void await_resume() const noexcept {}
};

struct UntilAwaiter {
    std::function<bool()> until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { detail::SuspendUntil(h, std::move(until)); }
    void await_resume() const noexcept {}
};

// Resumes on the first frame at which the scaled time since the wait began is >= seconds.
inline WaitAwaiter Wait(double seconds) { return {WaitKind::Scaled, seconds, 0}; }
inline WaitAwaiter WaitRealtime(double seconds) { return {WaitKind::Realtime, seconds, 0}; }
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, 0}; }
// Tests the predicate once per frame, from the next frame on. g++ 12 destroys a lambda
// temporary written inside a co_await expression twice: capture only pointers, references or
// plain values there, or name the lambda first (`auto ready = [p] {...}; co_await
// WaitUntil(ready);`) when it must hold a shared_ptr or another owning type.
inline UntilAwaiter WaitUntil(std::function<bool()> pred) { return {std::move(pred)}; }
// Waits until a routine started elsewhere has ended or was stopped.
inline WaitAwaiter WaitFor(RoutineHandle h) { return {WaitKind::Task, 0, h.id}; }

}  // namespace kemora
