// Runs routines and delayed calls: resumes them in start order once their wait is over,
// stops them with their owner, and drops delayed calls of destroyed components.
//
// A routine waiting on the clock (Wait, WaitRealtime) sleeps in a queue ordered by its wake
// time and is not looked at until that time comes; the others (NextFrame, WaitUntil, WaitFor)
// are tested every frame. Each frame the due sleepers and the tested ones are taken together
// in start order, so the resume order is the same as testing every routine in start order.
// Each owner's routines are linked from the owner, so a component that dies stops its own
// routines without a scan of all of them.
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
    struct Sleeper {
        double wake;  // start + duration, on the wait's clock
        uint64_t id;
    };
    void Drop(Delayed& d);  // a delayed call that ran or was cancelled
    void Run(RoutineTask* task);
    void Sweep();
    void Compact();
    bool Ready(RoutineTask& task) const;
    RoutineTask* Find(uint64_t id) const;  // nullptr once swept away
    void MarkStopped(RoutineTask& task);
    // Files a live task under its wait: a clock queue, or the list tested every frame.
    void Place(RoutineTask* task, std::vector<RoutineTask*>& tested);
    void PopDue(std::vector<Sleeper>& queue, double now, std::vector<RoutineTask*>& out);
    void Link(RoutineTask* task);
    void Unlink(RoutineTask* task);

    struct Delayed {
        Component* owner;
        double due;
        uint64_t frame;
        std::function<void()> fn;
        bool dropped = false;
    };

    const TimeState& time_;
    std::vector<std::unique_ptr<RoutineTask>> tasks_;  // start (id) order; swept ones compacted away
    std::vector<RoutineTask*> tested_;                 // start order; waits tested every frame
    std::vector<Sleeper> scaled_, realtime_;           // min-heaps by wake time
    std::vector<RoutineTask*> pass_, woken_, startedInPass_;
    std::vector<RoutineTask*> toFinish_;  // stopped or ended, frames not yet destroyed
    std::vector<Delayed> delayed_;
    RoutineTask* current_ = nullptr;
    uint64_t nextId_ = 1;
    size_t finishedCount_ = 0;  // swept tasks still in tasks_
    bool inPass_ = false;
};

}  // namespace kemora
