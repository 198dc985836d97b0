// Routine and delayed-call scheduling. Tasks resume in start order; a task stopped while it
// runs is only marked, and its frames are destroyed once control is back here.
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Time.h"

namespace kemora {

namespace {
// Waits compare accumulated doubles; this keeps 60 steps of 1/60 s from missing a 1 s wait.
constexpr double kTimeEpsilon = 1e-9;

bool ById(const RoutineTask* a, const RoutineTask* b) { return a->id < b->id; }

// A list kept in start order; a task started inside another's first step is older than it
// but filed after it, hence the rare insert.
void InsertInOrder(std::vector<RoutineTask*>& list, RoutineTask* task) {
    if (list.empty() || list.back()->id < task->id) {
        list.push_back(task);
        return;
    }
    list.insert(std::lower_bound(list.begin(), list.end(), task, ById), task);
}

struct Later {
    template <class S>
    bool operator()(const S& a, const S& b) const { return a.wake > b.wake; }
};
}  // namespace

Scheduler::~Scheduler() {
    for (auto& t : tasks_)
        if (t->top) t->top.destroy();
}

RoutineTask* Scheduler::Find(uint64_t id) const {
    auto it = std::lower_bound(tasks_.begin(), tasks_.end(), id,
                               [](const std::unique_ptr<RoutineTask>& t, uint64_t v) { return t->id < v; });
    return it != tasks_.end() && (*it)->id == id ? it->get() : nullptr;
}

void Scheduler::Link(RoutineTask* task) {
    Component* owner = task->owner;
    task->prevOfOwner = nullptr;
    task->nextOfOwner = owner->routines_;
    if (owner->routines_) owner->routines_->prevOfOwner = task;
    owner->routines_ = task;
}

void Scheduler::Unlink(RoutineTask* task) {
    Component* owner = task->owner;
    if (task->prevOfOwner) task->prevOfOwner->nextOfOwner = task->nextOfOwner;
    else owner->routines_ = task->nextOfOwner;
    if (task->nextOfOwner) task->nextOfOwner->prevOfOwner = task->prevOfOwner;
    task->prevOfOwner = task->nextOfOwner = nullptr;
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
    if (owner) {
        owner->liveRoutines_++;
        Link(task.get());
    }
    RoutineTask* raw = task.get();
    tasks_.push_back(std::move(task));
    Run(raw);  // runs at once up to its first wait
    // Started during the frame's pass: tested from the next frame on, after the pass's tasks.
    Place(raw, inPass_ ? startedInPass_ : tested_);
    return {raw->id};
}

void Scheduler::Run(RoutineTask* task) {
    RoutineTask* outer = current_;
    current_ = task;
    task->kind = WaitKind::None;
    task->leaf.resume();
    current_ = outer;
    if (task->done || task->stopped) toFinish_.push_back(task);
}

void Scheduler::Place(RoutineTask* task, std::vector<RoutineTask*>& tested) {
    if (task->done || task->stopped) return;
    if (task->kind == WaitKind::Scaled || task->kind == WaitKind::Realtime) {
        double wake = task->start + task->duration;
        if (std::isnan(wake)) wake = std::numeric_limits<double>::infinity();  // never due, as before
        auto& queue = task->kind == WaitKind::Scaled ? scaled_ : realtime_;
        queue.push_back({wake, task->id});
        std::push_heap(queue.begin(), queue.end(), Later{});
        return;
    }
    InsertInOrder(tested, task);
}

void Scheduler::PopDue(std::vector<Sleeper>& queue, double now, std::vector<RoutineTask*>& out) {
    // A generous margin: the exact test (Ready) decides; one taken too early goes back.
    while (!queue.empty() && queue.front().wake <= now + 1e-6 + 1e-12 * std::abs(queue.front().wake)) {
        std::pop_heap(queue.begin(), queue.end(), Later{});
        RoutineTask* t = Find(queue.back().id);
        queue.pop_back();
        if (t && !t->done && !t->stopped) out.push_back(t);
    }
}

void Scheduler::MarkStopped(RoutineTask& t) {
    if (t.done || t.finished) return;
    if (!t.stopped) toFinish_.push_back(&t);
    t.stopped = true;
}

void Scheduler::Stop(RoutineHandle handle) {
    if (RoutineTask* t = Find(handle.id)) MarkStopped(*t);
    if (!current_) Sweep();
}

void Scheduler::StopAllOf(const Component* owner) {
    if (owner && owner->liveRoutines_ == 0) return;
    if (owner) {
        for (RoutineTask* t = owner->routines_; t; t = t->nextOfOwner) MarkStopped(*t);
    } else {
        for (auto& t : tasks_)
            if (!t->owner) MarkStopped(*t);
    }
    if (!current_) Sweep();
}

void Scheduler::ForgetOwner(const Component* owner) {
    // Most components die with no routine and no delayed call: their counts let a scene's
    // teardown skip the work; the others walk only their own routines.
    if (owner && owner->liveRoutines_ == 0 && owner->pendingInvokes_ == 0) return;
    StopAllOf(owner);
    if (owner) {
        // Left by a sweep that had to wait (a routine is running): they end without an owner.
        while (RoutineTask* t = owner->routines_) {
            t->owner->liveRoutines_--;
            Unlink(t);
            t->owner = nullptr;
        }
    }
    CancelInvokes(owner);
    Sweep();
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    const RoutineTask* t = Find(handle.id);
    return t && !t->done && !t->stopped;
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
    // This frame's candidates in start order: the tested tasks and the sleepers now due.
    woken_.clear();
    PopDue(scaled_, time_.time, woken_);
    PopDue(realtime_, time_.realtime, woken_);
    std::sort(woken_.begin(), woken_.end(), ById);
    pass_.clear();
    if (woken_.empty()) {
        pass_.swap(tested_);  // the usual frame: nothing to merge
    } else {
        pass_.reserve(tested_.size() + woken_.size());
        std::merge(tested_.begin(), tested_.end(), woken_.begin(), woken_.end(), std::back_inserter(pass_), ById);
        tested_.clear();
    }
    // Tasks started during this pass already ran to their first wait; they are not resumed
    // again in the same frame (their wait began this frame).
    inPass_ = true;
    for (RoutineTask* t : pass_) {
        if (Ready(*t)) Run(t);
        if (t->done || t->stopped) continue;
        if (t->kind == WaitKind::Scaled || t->kind == WaitKind::Realtime) Place(t, tested_);
        else tested_.push_back(t);  // the pass goes in start order
    }
    inPass_ = false;
    for (RoutineTask* t : startedInPass_) InsertInOrder(tested_, t);
    startedInPass_.clear();
    pass_.clear();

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
    Compact();
}

void Scheduler::Sweep() {
    if (current_ || toFinish_.empty()) return;  // never destroy frames of a running routine
    std::vector<RoutineTask*> batch;
    batch.swap(toFinish_);
    // In start order, as a walk of every task would meet them; each once.
    std::sort(batch.begin(), batch.end(), ById);
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
    std::erase_if(batch, [](const RoutineTask* t) { return t->finished; });
    // Marked first: destroying frames runs destructors that may stop others (swept at once,
    // by the Stop they call), never these again.
    for (RoutineTask* t : batch) t->finished = true;
    for (RoutineTask* t : batch) {
        t->done = true;
        if (t->owner) {
            t->owner->liveRoutines_--;
            Unlink(t);
            t->owner = nullptr;
        }
        if (t->top) std::exchange(t->top, {}).destroy();
        t->until = nullptr;
        ++finishedCount_;
    }
    Sweep();  // any the destructors stopped while a nested sweep could not run
}

void Scheduler::Compact() {
    // Swept tasks leave the lists once they are a quarter of all: amortised O(1) per task.
    if (finishedCount_ == 0 || finishedCount_ * 4 < tasks_.size()) return;
    std::erase_if(tested_, [](const RoutineTask* t) { return t->finished; });
    for (auto* queue : {&scaled_, &realtime_}) {
        std::erase_if(*queue, [this](const Sleeper& s) {
            const RoutineTask* t = Find(s.id);
            return !t || t->done || t->stopped;
        });
        std::make_heap(queue->begin(), queue->end(), Later{});
    }
    std::erase_if(tasks_, [](const std::unique_ptr<RoutineTask>& t) { return t->finished; });
    finishedCount_ = 0;
}

}  // namespace kemora
