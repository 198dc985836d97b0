// Routine and delayed-call scheduling. Tasks resume in start order; a task stopped while it
// runs is only marked, and its frames are destroyed once control is back here.
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Time.h"

namespace kemora {

namespace {
// Waits compare accumulated doubles; this keeps 60 steps of 1/60 s from missing a 1 s wait.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

Scheduler::~Scheduler() {
    for (auto& t : tasks_)
        if (t->top) t->top.destroy();
}

RoutineHandle Scheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto task = std::make_unique<RoutineTask>();
    task->id = nextId_++;
    task->clock = &time_;
    task->owner = owner;
    task->top = h;
    task->leaf = h;
    h.promise().task = task.get();
    if (owner) owner->liveRoutines_++;
    RoutineTask* raw = task.get();
    tasks_.push_back(std::move(task));
    Run(raw);  // runs at once up to its first wait
    return {raw->id};
}

void Scheduler::Run(RoutineTask* task) {
    RoutineTask* outer = current_;
    current_ = task;
    task->kind = WaitKind::None;
    task->leaf.resume();
    current_ = outer;
    if (task->done || task->stopped) needsSweep_ = true;
}

void Scheduler::Stop(RoutineHandle handle) {
    for (auto& t : tasks_)
        if (t->id == handle.id && !t->done) {
            t->stopped = true;
            needsSweep_ = true;
        }
    if (!current_) Sweep();
}

void Scheduler::StopAllOf(const Component* owner) {
    if (owner && owner->liveRoutines_ == 0) return;
    for (auto& t : tasks_)
        if (t->owner == owner && !t->done) {
            t->stopped = true;
            needsSweep_ = true;
        }
    if (!current_) Sweep();
}

void Scheduler::ForgetOwner(const Component* owner) {
    // Most components die with no routine and no delayed call: their counts let a scene's
    // teardown skip the scans (which made it O(components x tasks)).
    if (owner && owner->liveRoutines_ == 0 && owner->pendingInvokes_ == 0) return;
    StopAllOf(owner);
    for (auto& t : tasks_)
        if (t->owner == owner) t->owner = nullptr;
    CancelInvokes(owner);
    Sweep();
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    for (auto& t : tasks_)
        if (t->id == handle.id) return !t->done && !t->stopped;
    return false;
}

size_t Scheduler::RunningCount() const {
    size_t n = 0;
    for (auto& t : tasks_) n += (!t->done && !t->stopped) ? 1 : 0;
    return n;
}

void Scheduler::Invoke(Component* owner, double delay, std::function<void()> fn) {
    if (owner) owner->pendingInvokes_++;
    delayed_.push_back({owner, time_.time + delay, time_.frameCount, std::move(fn)});
}

void Scheduler::Drop(Delayed& d) {
    if (d.dropped) return;
    d.dropped = true;
    if (d.owner) d.owner->pendingInvokes_--;
}

void Scheduler::CancelInvokes(const Component* owner) {
    if (owner && owner->pendingInvokes_ == 0) return;
    for (auto& d : delayed_)
        if (d.owner == owner) Drop(d);
}

bool Scheduler::Ready(RoutineTask& t) const {
    if (t.done || t.stopped) return false;
    if (time_.frameCount <= t.startFrame) return false;  // every wait lasts at least one frame
    switch (t.kind) {
        case WaitKind::None:
        case WaitKind::NextFrame: return true;
        case WaitKind::Scaled: return time_.time - t.start + kTimeEpsilon >= t.duration;
        case WaitKind::Realtime: return time_.realtime - t.start + kTimeEpsilon >= t.duration;
        case WaitKind::Until: return !t.until || t.until();
        case WaitKind::Task: return !IsRunning({t.awaited});
    }
    return false;
}

void Scheduler::Resume() {
    // Tasks started during this pass already ran to their first wait; they are not resumed
    // again in the same frame (their wait began this frame).
    const size_t count = tasks_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineTask* t = tasks_[i].get();
        if (Ready(*t)) Run(t);
    }
    const size_t calls = delayed_.size();
    for (size_t i = 0; i < calls; ++i) {
        if (delayed_[i].dropped || delayed_[i].frame >= time_.frameCount) continue;
        if (time_.time + kTimeEpsilon < delayed_[i].due) continue;
        Drop(delayed_[i]);
        auto fn = std::move(delayed_[i].fn);
        fn();  // may add delayed calls: index-based loop stays valid
    }
    std::erase_if(delayed_, [](const Delayed& d) { return d.dropped; });
    Sweep();
}

void Scheduler::Sweep() {
    if (!needsSweep_ || current_) return;  // never destroy frames of a running routine
    needsSweep_ = false;
    // Pull finished tasks out first: destroying frames runs destructors that may stop others.
    std::vector<std::unique_ptr<RoutineTask>> dead;
    auto it = std::stable_partition(tasks_.begin(), tasks_.end(),
                                    [](auto& t) { return !t->done && !t->stopped; });
    for (auto d = it; d != tasks_.end(); ++d) dead.push_back(std::move(*d));
    tasks_.erase(it, tasks_.end());
    for (auto& t : dead) {
        t->done = true;
        if (t->owner) t->owner->liveRoutines_--;
        t->owner = nullptr;
        if (t->top) t->top.destroy();
    }
}

}  // namespace kemora
