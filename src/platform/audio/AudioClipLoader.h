#pragma once

#include "platform/audio/AudioClipRequest.h"
#include "platform/core/BackgroundWorker.h"
#include "platform/core/RuntimeSystem.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace Engine {

class Asset;
class Dispatcher;
class Log;
class Resources;
class Runtime;

/// Loads resources asynchronously for the sound code and decodes sound files into AudioClips, on a
/// worker thread of its own (started with the first load). One per runtime, owned by the runtime as a
/// system; Of() finds it or adds it. Main thread only, apart from the worker.
///
/// A request for a path looks the path up like Resources::Load (any type, text first): a sound file is
/// decoded and arrives as an AudioClip, and its raw bytes are dropped from the Resources cache since
/// the decoded clip replaces them; any other file arrives as the asset Resources makes of it. A sound
/// file that cannot be decoded is logged as an error naming the file and its reason, and the request
/// completes with a null asset, as for a missing resource.
class AudioClipLoader : public RuntimeSystem {
public:
    /// `resources` and `log` must outlive this object; errors met on the worker are posted to
    /// `mainThread` (when given) so that the main-thread log stream sees them.
    AudioClipLoader(Resources& resources, Log& log, Dispatcher* mainThread);
    /// Stops the worker after the load it is running; loads still queued complete with a null asset.
    ~AudioClipLoader() override;
    AudioClipLoader(const AudioClipLoader&) = delete;
    AudioClipLoader& operator=(const AudioClipLoader&) = delete;

    /// The runtime's loader: the first system of this type (a test may add a scripted one first), or
    /// a new one added to the runtime.
    static AudioClipLoader& Of(Runtime& runtime);

    /// Starts loading `path`; returns at once. Loads run one after another in the order asked for.
    virtual std::shared_ptr<AudioClipRequest> LoadAsync(std::string_view path);

    /// Lets go of a loaded asset: an asset of the Resources cache is dropped from it, so that the next
    /// load reads the file again. A decoded AudioClip is not cached anywhere, so there is nothing to
    /// drop; its samples (and the devices' copies) go when the last holder lets go.
    virtual void Unload(const std::shared_ptr<const Asset>& asset);

    /// Loads started and not yet finished (diagnostics).
    std::size_t PendingCount() const;

private:
    void Run(AudioClipRequest& request);
    void ReportError(std::string text);

    Resources& resources;
    Log& log;
    Dispatcher* mainThread;
    std::thread::id mainThreadId;

    /// Last: it stops (and abandons what is queued) before what its loads use.
    BackgroundWorker worker;
};

} // namespace Engine
