#pragma once

#include "platform/host/window/GlWindow.h"
#include "platform/render/gles/GlesRenderer.h"
#include "platform/render/gles/StartupRehearsal.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace Engine {

class Log;

/// Runs the start-up rehearsals (Gles::Rehearse) side by side, one thread and one hidden helper window
/// with its own context a part, while the main thread goes on building the game; Finish waits for them.
/// Made and finished on the main thread.
class StartupRehearsals {
public:
    /// What a thread runs for its part, with the helper's context current: Gles::Rehearse unless
    /// given.
    using Job = std::function<Result<void>(Gles::RehearsalPart)>;

    /// Starts `parts` with the game renderer's `settings`. A part whose helper window or context cannot
    /// be made is left out, said in the log: the first frame then builds that code itself, as without
    /// a rehearsal.
    StartupRehearsals(const GlWindow& mainWindow, const Gles::GlesRendererSettings& settings,
                      std::span<const Gles::RehearsalPart> parts, Log& log, Job job = {});
    /// Finishes (waits for) the rehearsals still running.
    ~StartupRehearsals();
    StartupRehearsals(const StartupRehearsals&) = delete;
    StartupRehearsals& operator=(const StartupRehearsals&) = delete;

    /// Waits for every rehearsal, frees the helper windows, and logs how long they took and how long the
    /// caller waited, and each part that failed with its reason. Once; later calls do nothing.
    void Finish();
    /// The parts running or run (those whose helper could be made).
    std::size_t Running() const { return runs.size(); }
    /// The parts that failed, each "part: reason"; filled by Finish.
    const std::vector<std::string>& Failures() const { return failures; }

private:
    struct Run {
        Gles::RehearsalPart part;
        std::unique_ptr<GlWindow> helper;
        std::thread thread;
        std::string error; // written by the thread, read after it is joined
        double milliseconds = 0.0;
    };

    Log& log;
    std::vector<std::unique_ptr<Run>> runs;
    std::vector<std::string> failures;
    double startedAt = 0.0;
    bool finished = false;
};

} // namespace Engine
