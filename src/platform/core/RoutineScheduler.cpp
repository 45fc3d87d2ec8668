#include "platform/core/RoutineScheduler.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

#include <cassert>

namespace Engine {

namespace Detail {
void WaitNextFrame(Routine::promise_type& promise, std::coroutine_handle<> leaf) {
    assert(promise.scheduler && "a routine must be started by a scheduler before it can wait");
    promise.scheduler->WaitNextFrame(promise.task, leaf);
}
void WaitSeconds(Routine::promise_type& promise, std::coroutine_handle<> leaf, double seconds,
                 bool realtime) {
    assert(promise.scheduler && "a routine must be started by a scheduler before it can wait");
    promise.scheduler->WaitSeconds(promise.task, leaf, seconds, realtime);
}
void WaitEndOfFrame(Routine::promise_type& promise, std::coroutine_handle<> leaf) {
    assert(promise.scheduler && "a routine must be started by a scheduler before it can wait");
    promise.scheduler->WaitEndOfFrame(promise.task, leaf);
}
void WaitUntil(Routine::promise_type& promise, std::coroutine_handle<> leaf, bool (*check)(void*),
               void* state) {
    assert(promise.scheduler && "a routine must be started by a scheduler before it can wait");
    promise.scheduler->WaitUntil(promise.task, leaf, check, state);
}
} // namespace Detail

RoutineScheduler::RoutineScheduler(const Time& time, Log& log)
    : time(time)
    , log(log) {}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    if (!routine || routine.Done()) {
        return {};
    }
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(tasks.size());
        tasks.emplace_back();
    }
    Routine::Handle root = routine.Release();
    root.promise().scheduler = this;
    root.promise().task = index;

    Task& task = tasks[index];
    task.root = root;
    task.leaf = root;
    task.owner = owner;
    task.inUse = true;
    task.running = false;
    task.stopRequested = false;
    task.wait = Wait::None;
    ++liveCount;
    if (owner) {
        ++owner->runningRoutines;
    }
    const RoutineHandle handle{index, task.generation};
    Resume(index);
    return handle;
}

void RoutineScheduler::Resume(std::uint32_t index) {
    {
        Task& task = tasks[index];
        task.running = true;
        task.wait = Wait::None;
        std::coroutine_handle<> leaf = task.leaf;
        leaf.resume(); // may start other routines and so grow `tasks`
    }
    Task& task = tasks[index];
    task.running = false;
    if (task.root.done()) {
        if (std::exception_ptr exception = task.root.promise().exception) {
            task.root.promise().exception = nullptr;
            log.Exception(exception);
        }
        Release(index);
    } else if (task.stopRequested) {
        Release(index);
    }
}

void RoutineScheduler::Release(std::uint32_t index) {
    Task& task = tasks[index];
    Routine::Handle root = task.root;
    Component* owner = task.owner;
    task.root = {};
    task.leaf = {};
    task.owner = nullptr;
    task.inUse = false;
    task.wait = Wait::None;
    ++task.generation;
    if (task.generation == 0) {
        task.generation = 1;
    }
    freeSlots.push_back(index);
    --liveCount;
    if (owner) {
        --owner->runningRoutines;
    }
    // Destroying the frame runs the routine's local destructors, which may touch the scene; the
    // slot is already free, so a reentrant stop of this task is ignored.
    root.destroy();
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!IsRunning(handle)) {
        return;
    }
    Task& task = tasks[handle.index];
    if (task.running) {
        task.stopRequested = true;
    } else {
        Release(handle.index);
    }
}

void RoutineScheduler::StopAllOwnedBy(const Component* owner) {
    if (!owner || owner->runningRoutines == 0) {
        return;
    }
    for (std::uint32_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].inUse && tasks[i].owner == owner) {
            Stop({i, tasks[i].generation});
        }
    }
}

void RoutineScheduler::StopAll() {
    for (std::uint32_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].inUse) {
            Stop({i, tasks[i].generation});
        }
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return handle && handle.index < tasks.size() && tasks[handle.index].inUse &&
           tasks[handle.index].generation == handle.generation;
}

void RoutineScheduler::Enqueue(std::vector<Waiting>& queue, std::uint32_t index, std::coroutine_handle<> leaf,
                               Wait wait) {
    Task& task = tasks[index];
    task.leaf = leaf;
    task.wait = wait;
    task.readyFrame = frameSerial + 1;
    queue.push_back({index, task.generation});
}

void RoutineScheduler::WaitNextFrame(std::uint32_t task, std::coroutine_handle<> leaf) {
    Enqueue(frameQueue, task, leaf, Wait::NextFrame);
}

void RoutineScheduler::WaitSeconds(std::uint32_t task, std::coroutine_handle<> leaf, double seconds,
                                   bool realtime) {
    Enqueue(frameQueue, task, leaf, realtime ? Wait::SecondsRealtime : Wait::Seconds);
    tasks[task].wakeTime = (realtime ? time.UnscaledTime() : time.TimeSinceStart()) + seconds;
}

void RoutineScheduler::WaitEndOfFrame(std::uint32_t task, std::coroutine_handle<> leaf) {
    Enqueue(endOfFrameQueue, task, leaf, Wait::EndOfFrame);
}

void RoutineScheduler::WaitUntil(std::uint32_t task, std::coroutine_handle<> leaf, bool (*check)(void*),
                                 void* state) {
    Enqueue(frameQueue, task, leaf, Wait::Until);
    tasks[task].check = check;
    tasks[task].checkState = state;
}

bool RoutineScheduler::IsCurrent(const Waiting& waiting) const {
    const Task& task = tasks[waiting.index];
    return task.inUse && task.generation == waiting.generation && !task.running;
}

bool RoutineScheduler::IsReady(const Task& task) const {
    if (frameSerial < task.readyFrame) {
        return false;
    }
    switch (task.wait) {
    case Wait::NextFrame:
        return true;
    case Wait::Seconds:
        return time.TimeSinceStart() >= task.wakeTime;
    case Wait::SecondsRealtime:
        return time.UnscaledTime() >= task.wakeTime;
    case Wait::Until:
        return task.check(task.checkState);
    case Wait::None:
    case Wait::EndOfFrame:
        return false;
    }
    return false;
}

void RoutineScheduler::ResumeFramePass() {
    // Routines that wait again while this pass runs go to the fresh queue and resume next frame.
    processing.swap(frameQueue);
    for (const Waiting& waiting : processing) {
        if (!IsCurrent(waiting)) {
            continue;
        }
        bool ready = false;
        try {
            ready = IsReady(tasks[waiting.index]);
        } catch (...) {
            // A throwing condition ends its routine like any exception inside it.
            log.Exception(std::current_exception());
            Stop({waiting.index, waiting.generation});
            continue;
        }
        if (ready) {
            Resume(waiting.index);
        } else {
            frameQueue.push_back(waiting);
        }
    }
    processing.clear();
}

void RoutineScheduler::ResumeEndOfFramePass() {
    processing.swap(endOfFrameQueue);
    for (const Waiting& waiting : processing) {
        if (IsCurrent(waiting)) {
            Resume(waiting.index);
        }
    }
    processing.clear();
}

} // namespace Engine
