/*
 * Runs chains of awaiting coroutines as tasks in a table of reused slots. Start gives a routine a
 * slot and runs it through Resume, which goes on resuming whichever routine Transfer names until
 * none is named. A routine that waits stores its wake condition in the slot and queues an index
 * and generation pair; the two passes take these pairs out, drop outdated ones and resume those
 * that are due. Release raises the slot's generation, which outdates old handles and queue
 * entries. BeginFrame has to come before a frame's passes, because timed and conditional waits
 * compare frame numbers.
 */
#include "platform/core/RoutineScheduler.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

#include <cassert>

namespace Engine {

namespace Detail {
// The promise carries the scheduler and task index, written by Start for an outermost routine and
// copied from the caller for an awaited one.
void WaitNextFrame(Routine::promise_type& promise, Routine::Handle leaf) {
    assert(promise.scheduler && "a routine must be started by a scheduler before it can wait");
    promise.scheduler->WaitNextFrame(promise.task, leaf);
}
void WaitSeconds(Routine::promise_type& promise, Routine::Handle leaf, double seconds, bool realtime) {
    assert(promise.scheduler && "a routine must be started by a scheduler before it can wait");
    promise.scheduler->WaitSeconds(promise.task, leaf, seconds, realtime);
}
void WaitEndOfFrame(Routine::promise_type& promise, Routine::Handle leaf) {
    assert(promise.scheduler && "a routine must be started by a scheduler before it can wait");
    promise.scheduler->WaitEndOfFrame(promise.task, leaf);
}
void WaitUntil(Routine::promise_type& promise, Routine::Handle leaf, bool (*check)(void*), void* state) {
    assert(promise.scheduler && "a routine must be started by a scheduler before it can wait");
    promise.scheduler->WaitUntil(promise.task, leaf, check, state);
}
void Transfer(Routine::promise_type& promise, Routine::Handle next) noexcept {
    assert(promise.scheduler && "a routine must be started by a scheduler before it can await another");
    promise.scheduler->Transfer(promise.task, next);
}
} // namespace Detail

bool RoutineScheduler::BelongsToLiveObject(const Routine::promise_type& promise) {
    if (!promise.hasSelf) {
        return true;
    }
    const Object* self = promise.self.Get();
    if (!self) {
        return false;
    }
    // A component can be torn down while its Ref still resolves, so the flag is tested as well as
    // the pointer.
    return !promise.selfIsComponent || !static_cast<const Component*>(self)->tornDown;
}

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
    // Both must be set before the first resume: a wait or an await in the first step finds its
    // slot through them.
    root.promise().scheduler = this;
    root.promise().task = index;

    Task& task = tasks[index];
    task.root = root;
    task.leaf = root;
    task.owner = owner;
    task.inUse = true;
    task.transfer = {};
    task.running = false;
    task.stopRequested = false;
    task.wait = Wait::None;
    ++liveCount;
    if (owner) {
        ++owner->runningRoutines;
    }
    // Built before Resume, which may finish the task and raise the generation. A routine that ends
    // in its first step in a new slot 0 returns {0, 1} while the slot is already at 2, so
    // IsRunning is false.
    const RoutineHandle handle{index, task.generation};
    Resume(index);
    return handle;
}

void RoutineScheduler::Resume(std::uint32_t index) {
    tasks[index].running = true;
    tasks[index].wait = Wait::None;
    // One routine at a time: a routine that awaits another, or ends and hands back to its caller,
    // names the next one and returns here (`tasks` may grow while a routine runs).
    for (Routine::Handle next = tasks[index].leaf; next;) {
        tasks[index].leaf = next;
        next.resume();
        // Taking the name also clears it, so a routine that merely waits ends the loop. If A
        // awaits B and B finishes without waiting, the loop runs A, B, then A again, each from
        // this same stack level.
        next = std::exchange(tasks[index].transfer, {});
        if (tasks[index].stopRequested) {
            break;
        }
    }
    Task& task = tasks[index];
    task.running = false;
    if (task.root.done()) {
        // Only the outermost routine's exception is left to log; await_resume rethrows a nested
        // one in its caller.
        if (std::exception_ptr exception = task.root.promise().exception) {
            task.root.promise().exception = nullptr;
            log.Exception(exception);
        }
        Release(index);
    } else if (task.stopRequested) {
        Release(index);
    }
}

// Walks from the innermost routine outwards and keeps the last dead one found. If live A awaits
// dead B, which awaits live C, then B is chosen: A resumes, and C goes with B. A true result means
// the task was resumed or released, so the caller must leave this queue entry alone.
bool RoutineScheduler::EndDeadRoutines(std::uint32_t index) {
    Routine::Handle outermostDead;
    for (Routine::Handle frame = tasks[index].leaf; frame; frame = frame.promise().continuation) {
        if (!BelongsToLiveObject(frame.promise())) {
            outermostDead = frame;
        }
    }
    if (!outermostDead) {
        return false;
    }
    if (Routine::Handle caller = outermostDead.promise().continuation) {
        // The caller's await ends as if the routine had finished; the frames it awaited are freed
        // when the caller lets go of them.
        tasks[index].leaf = caller;
        Resume(index);
    } else {
        Release(index);
    }
    return true;
}

void RoutineScheduler::Release(std::uint32_t index) {
    Task& task = tasks[index];
    Routine::Handle root = task.root;
    Component* owner = task.owner;
    task.root = {};
    task.leaf = {};
    task.transfer = {};
    task.owner = nullptr;
    task.inUse = false;
    task.wait = Wait::None;
    ++task.generation;
    // Generation 0 marks an empty handle, so a counter that wraps from 4294967295 goes on to 1.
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
    // A coroutine may be destroyed only while suspended, so a running task is just flagged, and
    // Resume releases it once control returns there.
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
    // Indexes rather than iterators, because local destructors run by Stop may start routines and
    // make the table grow.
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

void RoutineScheduler::Enqueue(std::vector<Waiting>& queue, std::uint32_t index, Routine::Handle leaf,
                               Wait wait) {
    Task& task = tasks[index];
    task.leaf = leaf;
    task.wait = wait;
    // A wait begun in frame 5 is due in frame 6 at the earliest. Without this, a routine that
    // starts waiting during Update would be resumed by the frame pass of that same frame.
    task.readyFrame = frameSerial + 1;
    queue.push_back({index, task.generation});
}

void RoutineScheduler::WaitNextFrame(std::uint32_t task, Routine::Handle leaf) {
    Enqueue(frameQueue, task, leaf, Wait::NextFrame);
}

void RoutineScheduler::WaitSeconds(std::uint32_t task, Routine::Handle leaf, double seconds, bool realtime) {
    Enqueue(frameQueue, task, leaf, realtime ? Wait::SecondsRealtime : Wait::Seconds);
    // The deadline is absolute: 0.5 seconds asked for at 10.0 gives 10.5. Even a wait of 0 seconds
    // lasts until the next frame, because of readyFrame.
    tasks[task].wakeTime = (realtime ? time.UnscaledTime() : time.TimeSinceStart()) + seconds;
}

void RoutineScheduler::WaitEndOfFrame(std::uint32_t task, Routine::Handle leaf) {
    Enqueue(endOfFrameQueue, task, leaf, Wait::EndOfFrame);
}

void RoutineScheduler::Transfer(std::uint32_t task, Routine::Handle next) noexcept {
    tasks[task].transfer = next;
}

void RoutineScheduler::WaitUntil(std::uint32_t task, Routine::Handle leaf, bool (*check)(void*),
                                 void* state) {
    Enqueue(frameQueue, task, leaf, Wait::Until);
    tasks[task].check = check;
    // Only the pointer is kept, so the predicate has to outlive the wait.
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
        // Dead routines are ended before the condition is checked, so a predicate is not called on
        // behalf of a destroyed object.
        if (!IsCurrent(waiting) || EndDeadRoutines(waiting.index)) {
            continue;
        }
        bool ready = false;
        try {
            ready = IsReady(tasks[waiting.index]);
        } catch (...) {
            // A throwing condition ends its routine like any exception inside it.
            log.Exception(std::current_exception());
            // The whole task ends here, and routines that await this one get no chance to catch
            // the exception. The entry's generation makes this a no-op if the condition already
            // stopped the task.
            Stop({waiting.index, waiting.generation});
            continue;
        }
        if (ready) {
            Resume(waiting.index);
        } else {
            frameQueue.push_back(waiting);
        }
    }
    // Both passes share this vector, and the next swap turns it into a live queue, so it must be
    // left empty.
    processing.clear();
}

// There is no readiness test: a wait begun earlier in this frame is resumed in it, while one begun
// during the pass lands in the swapped-in queue for the next pass.
void RoutineScheduler::ResumeEndOfFramePass() {
    processing.swap(endOfFrameQueue);
    for (const Waiting& waiting : processing) {
        if (IsCurrent(waiting) && !EndDeadRoutines(waiting.index)) {
            Resume(waiting.index);
        }
    }
    processing.clear();
}

} // namespace Engine
