// Coroutine plumbing: nested routines hand control back to their caller when they end, and
// every wait records on the task what the scheduler must see before resuming it.
#include "engine/core/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace kemora {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        if (p.task) {
            p.task->leaf = p.continuation;
            p.task->kind = WaitKind::None;
        }
        return p.continuation;
    }
    if (p.task) p.task->done = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    Log::Error("ROUTINE: a routine threw; it ends here");
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    promise_type& child = handle_.promise();
    child.task = parent.promise().task;
    child.continuation = parent;
    if (child.task) child.task->leaf = handle_;
    return handle_;
}

namespace detail {
void Suspend(Routine::Handle h, WaitKind kind, double duration, uint64_t awaited) {
    RoutineTask* task = h.promise().task;
    if (!task) return;
    task->leaf = h;
    task->kind = kind;
    task->duration = duration;
    task->awaited = awaited;
    if (task->until) task->until = nullptr;
    if (task->clock) {
        task->startFrame = task->clock->frameCount;
        task->start = kind == WaitKind::Realtime ? task->clock->realtime : task->clock->time;
    }
}

void SuspendUntil(Routine::Handle h, std::function<bool()> until) {
    Suspend(h, WaitKind::Until, 0, 0);
    if (RoutineTask* task = h.promise().task) task->until = std::move(until);
}
}  // namespace detail

}  // namespace kemora
