/*
 * Runs each rehearsal part on its own thread with its own GL context and gathers the outcome on
 * the main thread. The constructor opens the helper windows, then starts the threads; each writes
 * only to its own Run. Finish joins them before reading those results and freeing the windows, and
 * the destructor calls it in case nobody did.
 */
#include "platform/host/window/StartupRehearsals.h"

#include "platform/core/Log.h"
#include "platform/host/window/FramePacer.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace Engine {

StartupRehearsals::StartupRehearsals(const GlWindow& mainWindow, const Gles::GlesRendererSettings& settings,
                                     std::span<const Gles::RehearsalPart> parts, Log& owner, Job job)
    : log(owner)
    , startedAt(FrameClockSeconds()) {
    if (!job) {
        // The settings are captured by value because the threads go on using the job after the
        // constructor has returned.
        job = [settings](Gles::RehearsalPart part) { return Gles::Rehearse(part, settings); };
    }
    // Every helper window first: SDL chooses the GL configuration anew as it opens a window, which a
    // context made meanwhile on another thread could pick up half chosen (its surface then refuses it).
    for (const Gles::RehearsalPart part : parts) {
        auto helper = mainWindow.OpenHelper();
        if (!helper) {
            log.Warning(fmt::format("WindowHost: the {} is not rehearsed: {}", Gles::RehearsalPartName(part),
                                    helper.ErrorMessage()));
            continue;
        }
        auto run = std::make_unique<Run>();
        run->part = part;
        run->helper = std::move(helper.Value());
        runs.push_back(std::move(run));
    }
    for (const auto& run : runs) {
        Run* r = run.get();
        // The thread gets a pointer to its Run, which stays put on the heap, and copies of the job
        // and the start time, so it never touches this object's own members.
        r->thread = std::thread([r, job, started = startedAt] {
            if (auto made = r->helper->CreateContext(); !made) {
                r->error = made.ErrorMessage();
                return;
            }
            // An exception that left the thread's function would end the process through
            // std::terminate, so it becomes the part's error instead.
            try {
                const Result<void> done = job(r->part);
                if (!done) {
                    r->error = done.ErrorMessage();
                }
            } catch (const std::exception& e) {
                r->error = e.what();
            }
            // The context is deleted on the thread that made it, before Finish destroys the window
            // on the main thread.
            r->helper->DeleteContext();
            // Counted from the shared start, before the helper windows were opened, not from this
            // thread's own start. Parts ending 180 and 240 ms after it are therefore logged as 240
            // ms in total. A part whose context failed keeps 0.
            r->milliseconds = (FrameClockSeconds() - started) * 1000.0;
        });
    }
}

StartupRehearsals::~StartupRehearsals() {
    Finish();
}

void StartupRehearsals::Finish() {
    if (finished) {
        return;
    }
    // Set before the joins, so that the destructor's call after an explicit one returns at once;
    // joining a thread twice is an error.
    finished = true;
    const double waitStarted = FrameClockSeconds();
    double longest = 0.0;
    std::string eachPart; // the longest part is the one a cold start waits for
    for (const auto& run : runs) {
        // The join is also what makes reading `error` and `milliseconds` free of a data race.
        run->thread.join();
        longest = std::max(longest, run->milliseconds);
        eachPart += fmt::format("{}{} ", eachPart.empty() ? "" : ", ", Gles::RehearsalPartName(run->part));
        eachPart += run->error.empty() ? fmt::format("{:.0f} ms", run->milliseconds) : "failed";
        if (!run->error.empty()) {
            failures.push_back(fmt::format("{}: {}", Gles::RehearsalPartName(run->part), run->error));
            log.Error(
                fmt::format("WindowHost: the rehearsal of the {} failed: {}; the first frame builds its "
                            "code instead",
                            Gles::RehearsalPartName(run->part), run->error));
        }
        run->helper.reset(); // its thread has deleted its context
    }
    if (!runs.empty()) {
        log.Info(fmt::format("WindowHost: {} start-up rehearsals took {:.0f} ms ({}); the first frame "
                             "waited {:.0f} ms for them",
                             runs.size(), longest, eachPart, (FrameClockSeconds() - waitStarted) * 1000.0));
    }
}

} // namespace Engine
