#pragma once

#include "platform/core/Routine.h"

#include <coroutine>
#include <cstdint>
#include <vector>

namespace Engine {

class Component;
class Log;
class Time;

/// Runs the frame routines of one runtime. Each started routine is a task; the task's current
/// innermost routine waits in one of the queues below and is resumed by the frame loop's routine
/// passes. A task owned by a component ends when the component's object is destroyed or deactivated.
/// Steady frames allocate nothing: the queues keep their capacity.
class RoutineScheduler {
public:
    RoutineScheduler(const Time& time, Log& log);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Takes the routine, runs its first step at once and returns its handle (which may already be
    /// stale if the routine finished in that step). `owner` may be null for a free-standing routine.
    RoutineHandle Start(Routine routine, Component* owner);
    /// Ends the routine. A routine that stops itself while running ends when it next suspends.
    void Stop(RoutineHandle handle);
    void StopAllOwnedBy(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    /// Routines alive now.
    int Count() const { return liveCount; }

    /// Marks the start of a frame: what waits for "the next frame" from now on waits for a later one.
    void BeginFrame() { ++frameSerial; }
    /// The pass after Update: routines waiting for a frame, for seconds or for a condition.
    void ResumeFramePass();
    /// The pass after rendering: routines waiting for the end of the frame.
    void ResumeEndOfFramePass();
    /// Ends every routine (at shutdown, before the scene is torn down).
    void StopAll();

    // Called by the awaitables.
    void WaitNextFrame(std::uint32_t task, Routine::Handle leaf);
    void WaitSeconds(std::uint32_t task, Routine::Handle leaf, double seconds, bool realtime);
    void WaitEndOfFrame(std::uint32_t task, Routine::Handle leaf);
    void WaitUntil(std::uint32_t task, Routine::Handle leaf, bool (*check)(void*), void* state);
    void Transfer(std::uint32_t task, Routine::Handle next) noexcept;

private:
    enum class Wait : std::uint8_t { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until };

    struct Task {
        Routine::Handle root;
        Routine::Handle leaf;     // the innermost routine: the one that waits, or runs now
        Routine::Handle transfer; // the routine to resume next, set while `leaf` runs
        Component* owner = nullptr;
        std::uint32_t generation = 1;
        bool inUse = false;
        bool running = false;
        bool stopRequested = false;
        Wait wait = Wait::None;
        std::int64_t readyFrame = 0;
        double wakeTime = 0.0;
        bool (*check)(void*) = nullptr;
        void* checkState = nullptr;
    };

    struct Waiting {
        std::uint32_t index;
        std::uint32_t generation;
    };

    void Resume(std::uint32_t index);
    /// Ends the routines of the task that belong to a destroyed object: the outermost of them
    /// ends, with all it awaits, and its caller resumes now; when it is the task's outermost
    /// routine the task ends. False when every routine of the task is alive.
    bool EndDeadRoutines(std::uint32_t index);
    /// A routine runs on as long as the object it belongs to is there and not torn down.
    static bool BelongsToLiveObject(const Routine::promise_type& promise);
    void Release(std::uint32_t index);
    void Enqueue(std::vector<Waiting>& queue, std::uint32_t index, Routine::Handle leaf, Wait wait);
    bool IsCurrent(const Waiting& waiting) const;
    bool IsReady(const Task& task) const;

    const Time& time;
    Log& log;
    std::vector<Task> tasks;
    std::vector<std::uint32_t> freeSlots;
    std::vector<Waiting> frameQueue;
    std::vector<Waiting> endOfFrameQueue;
    std::vector<Waiting> processing;
    int liveCount = 0;
    std::int64_t frameSerial = 0;
};

} // namespace Engine
