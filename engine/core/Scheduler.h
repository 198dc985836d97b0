// Runs routines and delayed calls: resumes them in start order once their wait is over,
// stops them with their owner, and drops delayed calls of destroyed components.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Routine.h"

namespace kemora {

class Component;
struct TimeState;

class Scheduler {
public:
    explicit Scheduler(const TimeState& time) : time_(time) {}
    ~Scheduler();

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAllOf(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    // Called when the owner component dies: its routines stop, its delayed calls are dropped.
    void ForgetOwner(const Component* owner);

    void Invoke(Component* owner, double delay, std::function<void()> fn);
    void CancelInvokes(const Component* owner);

    // Frame step 4: resume every routine whose wait is over, run due delayed calls.
    void Resume();

    size_t RunningCount() const;
    RoutineTask* Current() const { return current_; }
    const TimeState& time() const { return time_; }

private:
    struct Delayed;
    void Drop(Delayed& d);  // a delayed call that ran or was cancelled
    void Run(RoutineTask* task);
    void Sweep();
    bool Ready(RoutineTask& task) const;

    struct Delayed {
        Component* owner;
        double due;
        uint64_t frame;
        std::function<void()> fn;
        bool dropped = false;
    };

    const TimeState& time_;
    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    std::vector<Delayed> delayed_;
    RoutineTask* current_ = nullptr;
    uint64_t nextId_ = 1;
    bool needsSweep_ = false;
};

}  // namespace kemora
