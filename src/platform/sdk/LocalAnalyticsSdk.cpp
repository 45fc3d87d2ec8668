/*
 * Keeps analytics events and user-property changes in an SQLite store and answers dependency
 * checks with the outcome of opening it. Main-thread calls build an Entry and push it to the batch
 * writer, whose callbacks Open and Commit do the database work on the writer thread. CheckState
 * joins the two sides: Open publishes the status under its mutex, and the completions then run on
 * the main thread, from posted work or once their game time is due. Shutdown has to stop the
 * writer before the losses are counted.
 */
#include "platform/sdk/LocalAnalyticsSdk.h"

#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/sdk/DiskRoom.h"
#include "platform/sdk/LocalAnalyticsStore.h"
#include "platform/sdk/StoreSession.h"
#include "platform/sqlite/Database.h"
#include "platform/sqlite/WriteTransaction.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace Sdk {

namespace {

// Schema version i + 1 is made by migration i. Never change a shipped step; add a new one.
constexpr const char* kMigrations[] = {
    "CREATE TABLE sessions(id INTEGER PRIMARY KEY AUTOINCREMENT, started_us INTEGER NOT NULL);"
    "CREATE TABLE events(id INTEGER PRIMARY KEY, session INTEGER NOT NULL, time_us INTEGER NOT NULL,"
    " name TEXT NOT NULL);"
    "CREATE TABLE event_params(event_id INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,"
    " kind INTEGER NOT NULL, value, PRIMARY KEY(event_id, position)) WITHOUT ROWID;"
    "CREATE TABLE user_properties(id INTEGER PRIMARY KEY, session INTEGER NOT NULL, time_us INTEGER NOT NULL,"
    " name TEXT NOT NULL, value TEXT NOT NULL);",
};

// One record on its way from the main thread to the writer. The kind picks the insert in Commit:
// an event uses parameters, a user property uses value, and the other field stays empty.
struct Entry {
    enum class Kind : std::uint8_t { Event, UserProperty };
    Kind kind = Kind::Event;
    // Taken when the call is made, not at the commit, so batching does not shift the stored time.
    std::int64_t timeUs = 0;
    std::string name;
    std::string value; // of a user property
    AnalyticsSdk::Parameters parameters;
};

// Open tests for a newer program before it calls this, so only damage has to be told from the
// other causes here.
DependencyStatus StatusForOpenFailure(const Sqlite::Database::OpenFailure& failure) {
    return failure.damaged ? DependencyStatus::UnavailableInvalid : DependencyStatus::UnavailableOther;
}

// The dependency checks and their answer, shared with the writer thread (which learns the status)
// and with the dispatcher's posted work (which may run after the SDK is gone).
struct CheckState {
    // Guards status, waiting and ready, which the writer thread and the main thread both touch.
    std::mutex mutex;
    std::condition_variable known;
    // Empty until Open has finished. A failure is a value too, so it ends the waits just as
    // success does.
    std::optional<DependencyStatus> status;
    // Waiting for the status (wall-time answers).
    std::vector<AnalyticsSdk::CheckCompletion> waiting;
    // Answerable now, on the main thread.
    std::vector<AnalyticsSdk::CheckCompletion> ready;

    /// Runs the answerable completions, in the order they were asked for. Main thread.
    void DeliverReady() {
        // The list is swapped out and run without the lock, because a completion may ask for
        // another check, which locks the same non-recursive mutex. What is added meanwhile lands
        // in the emptied list and goes out with a later delivery.
        std::vector<AnalyticsSdk::CheckCompletion> now;
        DependencyStatus answer{};
        {
            std::lock_guard lock(mutex);
            now.swap(ready);
            // Completions enter ready only once the status is set, so the fallback value reaches
            // nobody: without a status the list is empty.
            answer = status.value_or(DependencyStatus::UnavailableOther);
        }
        for (AnalyticsSdk::CheckCompletion& completion : now) {
            completion(DependencyCheckResult(answer));
        }
    }

    /// The status, waiting up to `seconds` of wall time for it.
    std::optional<DependencyStatus> WaitForStatus(double seconds) {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and a status set before the wait began. With 0
        // seconds this is a plain poll.
        known.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return status.has_value(); });
        return status;
    }
};

} // namespace

// The writer's callbacks capture this, so an Impl must keep its address for as long as the writer
// lives; the SDK holds it through a unique_ptr.
struct LocalAnalyticsSdk::Impl {
    // The writer's arguments read this->settings because the parameter of the same name has been
    // moved from by then. That works only while settings is declared before writer, as members are
    // initialised in declaration order.
    Impl(Engine::Log& log, Engine::Dispatcher& dispatcher, const Engine::Time* time,
         LocalAnalyticsSettings settings)
        : log(log)
        , dispatcher(dispatcher)
        , time(time)
        , settings(std::move(settings))
        , startedUs(UnixMicrosecondsNow())
        , writer(
              WithDiskFloor(this->settings.writer, this->settings.storePath, this->settings.minFreeDiskBytes),
              [this] { return Open(); }, [this](std::vector<Entry>& batch) { return Commit(batch); },
              [this](const std::string& message) { ReportFromWriter(message); }) {}

    // --- Writer thread ---------------------------------------------------------------------------

    bool Open() {
        // The steps below form a ladder: open, migrate, set the journal, prepare, record the
        // session. The first one that fails sets status and failure and skips the rest.
        DependencyStatus status = DependencyStatus::Available;
        std::string failure;
        // A damaged store is moved aside and replaced, so that it does not disable analytics for
        // every later run.
        std::string movedAside;
        auto opened = Sqlite::Database::OpenStore(settings.storePath, kMigrations, movedAside);
        if (!movedAside.empty()) {
            // The writer thread leaves the logging to the dispatcher. The lambda owns its text and
            // refers to the log itself, not to this, so it does not need the Impl to be alive when
            // it runs.
            Post([&log = log, text = "Analytics store " + movedAside] { log.Error(text); });
        }
        if (auto* problem = std::get_if<Sqlite::Database::OpenFailure>(&opened)) {
            // A newer program's store is tested first, so it asks for an update even if the
            // failure is also marked as damage.
            status = problem->newerProgram ? DependencyStatus::UnavailableUpdateRequired
                                           : StatusForOpenFailure(*problem);
            failure = problem->message;
        } else {
            db.emplace(std::move(std::get<Sqlite::Database>(opened)));
            if (Engine::Result<void> migrated = db->Migrate(kMigrations); !migrated) {
                // A store of a newer program needs this program updated; anything else is not our store.
                Engine::Result<int> version = db->UserVersion();
                // With one migration, a store at version 2 counts as newer, while a failed
                // migration at version 0 or 1 is reported as invalid. A version that cannot be
                // read counts as not newer.
                const bool newer = version && *version > static_cast<int>(std::size(kMigrations));
                status = newer ? DependencyStatus::UnavailableUpdateRequired
                               : DependencyStatus::UnavailableInvalid;
                failure = migrated.ErrorMessage();
            } else if (Engine::Result<void> durable = db->UseDurableJournal(); !durable) {
                status = DependencyStatus::UnavailableOther;
                failure = durable.ErrorMessage();
            } else if (Engine::Result<void> prepared = PrepareStatements(); !prepared) {
                status = DependencyStatus::UnavailableInvalid;
                failure = prepared.ErrorMessage();
            } else if (Engine::Result<std::int64_t> id = RecordSession(*db, startedUs); !id) {
                status = DependencyStatus::UnavailableOther;
                failure = id.ErrorMessage();
            } else {
                // Makes the id visible to SessionId on the main thread. AUTOINCREMENT ids start at
                // 1, which leaves 0 free to mean no session.
                session.store(*id);
            }
        }
        if (status != DependencyStatus::Available) {
            // The statements belong to the connection, so they are released before it closes. An
            // empty db is also what makes Commit refuse a batch.
            statements = {};
            db.reset();
            Post([&log = log, text = "Analytics store " + ShownPath() + " cannot be used (" + failure +
                                     "); events of this run are not kept"] { log.Error(text); });
        }
        // Fixed before the override below, so a reportedStatus changes what the check says but not
        // whether records are kept. A store that really failed keeps its own status.
        const bool usable = status == DependencyStatus::Available;
        if (usable && settings.reportedStatus) {
            status = *settings.reportedStatus;
        }
        bool answerable = false;
        {
            // The status is set and the waiting list emptied under one lock. A concurrent check
            // therefore either sees the status and posts its own delivery, or has already left its
            // completion for this loop; none can fall in between.
            std::lock_guard lock(checks->mutex);
            checks->status = status;
            answerable = !checks->waiting.empty();
            for (CheckCompletion& completion : checks->waiting) {
                checks->ready.push_back(std::move(completion));
            }
            checks->waiting.clear();
        }
        checks->known.notify_all();
        if (answerable) {
            PostDelivery();
        }
        return usable;
    }

    // The ?n numbers are the indexes that InsertEvent and InsertProperty bind, so a change to a
    // column list here has to be made there too.
    Engine::Result<void> PrepareStatements() {
        const Sqlite::Database::Prepared targets[] = {
            {&statements.insertEvent, "INSERT INTO events(session, time_us, name) VALUES(?1, ?2, ?3)"},
            {&statements.insertParameter,
             "INSERT INTO event_params(event_id, position, name, kind, value) VALUES(?1, ?2, ?3, ?4, ?5)"},
            {&statements.insertProperty,
             "INSERT INTO user_properties(session, time_us, name, value) VALUES(?1, ?2, ?3, ?4)"},
        };
        if (Engine::Result<void> prepared = statements.transaction.Prepare(*db); !prepared) {
            return prepared;
        }
        return db->PrepareAll(targets);
    }

    // Stores the batch in one transaction, all or nothing. If the third of 50 entries fails, the
    // two already inserted are rolled back as well, and the message speaks of 50 records.
    Engine::Result<void> Commit(std::vector<Entry>& batch) {
        if (!db) {
            return Engine::Error{"the analytics store is not open"};
        }
        if (Engine::Result<void> begun = statements.transaction.Begin(); !begun) {
            return begun;
        }
        const std::int64_t sessionId = session.load();
        for (const Entry& entry : batch) {
            Engine::Result<void> inserted = entry.kind == Entry::Kind::Event
                                                ? InsertEvent(entry, sessionId)
                                                : InsertProperty(entry, sessionId);
            if (!inserted) {
                statements.transaction.RollBack();
                return Engine::Error{"cannot store " + std::to_string(batch.size()) +
                                     " analytics records: " + inserted.ErrorMessage()};
            }
        }
        if (Engine::Result<void> committed = statements.transaction.Commit(); !committed) {
            return committed;
        }
        return {};
    }

    Engine::Result<void> InsertEvent(const Entry& entry, std::int64_t sessionId) {
        Engine::Result<void> inserted =
            statements.insertEvent.Bind(1, sessionId).Bind(2, entry.timeUs).Bind(3, entry.name).Run();
        if (!inserted) {
            return inserted;
        }
        // events.id is the INTEGER PRIMARY KEY, so the last row id is the key its parameters need.
        // It is read once, straight after the event's own insert.
        const std::int64_t eventId = db->LastInsertRowId();
        Sqlite::Statement& insert = statements.insertParameter;
        // The position is the index in the caller's list, gaps included: of {a, empty, c}, a is
        // stored at 0 and c at 2, and sorting by position still gives the logged order.
        for (std::size_t position = 0; position < entry.parameters.size(); ++position) {
            const std::optional<AnalyticsParameter>& p = entry.parameters[position];
            if (!p) {
                continue; // an entry the caller could not build: the event is kept without it
            }
            // The statement is reused for each parameter. Every branch below binds both kind and
            // value, so nothing is carried over from the parameter before.
            insert.Bind(1, eventId).Bind(2, static_cast<std::int64_t>(position)).Bind(3, p->name);
            if (const auto* text = std::get_if<std::string>(&p->value)) {
                insert.Bind(4, static_cast<int>(StoredValueKind::String)).Bind(5, *text);
            } else if (const auto* real = std::get_if<double>(&p->value)) {
                // SQLite keeps a NaN as NULL; the kind column still says it was a double.
                insert.Bind(4, static_cast<int>(StoredValueKind::Float)).Bind(5, *real);
            } else {
                // Takes whatever is neither text nor double to be an integer. Another type added
                // to the variant needs its own branch, or std::get throws here.
                insert.Bind(4, static_cast<int>(StoredValueKind::Int))
                    .Bind(5, std::get<std::int64_t>(p->value));
            }
            // The failure travels up to Commit, whose rollback also removes the event row inserted
            // above.
            if (Engine::Result<void> stored = insert.Run(); !stored) {
                return stored;
            }
        }
        return {};
    }

    Engine::Result<void> InsertProperty(const Entry& entry, std::int64_t sessionId) {
        return statements.insertProperty.Bind(1, sessionId)
            .Bind(2, entry.timeUs)
            .Bind(3, entry.name)
            .Bind(4, entry.value)
            .Run();
    }

    void ReportFromWriter(const std::string& message) {
        Post([&log = log, text = "Analytics store: " + message] { log.Error(text); });
    }

    // --- Any thread ------------------------------------------------------------------------------

    void Post(std::function<void()> work) { dispatcher.Post(std::move(work)); }

    // The work holds only a weak reference, so it does nothing once the SDK and its CheckState are
    // gone. If several deliveries are queued, the first takes the whole ready list and the others
    // find it empty.
    void PostDelivery() {
        Post([weak = std::weak_ptr<CheckState>(checks)] {
            if (auto state = weak.lock()) {
                state->DeliverReady();
            }
        });
    }

    std::string ShownPath() const { return settings.storePath.empty() ? "(in memory)" : settings.storePath; }

    // --- Main thread -----------------------------------------------------------------------------

    bool OnGameTime() const { return settings.answerClock == AnswerClock::GameTime && time; }

    /// Answers the game-time checks that are due by `now` (all of them when `now` is empty), waiting
    /// up to `waitSeconds` for the status. False when the status is still unknown.
    bool AnswerDueChecks(std::optional<double> now, double waitSeconds) {
        // Counts the due checks from the front and stops at the first that is not due, relying on
        // the list being in order of due time. With checkSeconds 0.25, checks asked for at 10.0
        // and 10.1 are due at 10.25 and 10.35, so at 10.3 only the first counts.
        std::size_t due = 0;
        while (due < dueChecks.size() && (!now || dueChecks[due].due <= *now)) {
            ++due;
        }
        if (due == 0) {
            return true;
        }
        if (!checks->WaitForStatus(waitSeconds)) {
            // Warns once per SDK object. The flag also tells EventSystem to stop blocking in later
            // frames.
            if (!reportedSlowOpen) {
                reportedSlowOpen = true;
                log.Warning("Analytics: the store " + ShownPath() + " has not opened after " +
                            std::to_string(waitSeconds) + " s; the dependency check answers once it has");
            }
            // dueChecks is left as it was, so a later call can still answer the same checks.
            return false;
        }
        {
            std::lock_guard lock(checks->mutex);
            for (std::size_t i = 0; i < due; ++i) {
                checks->ready.push_back(std::move(dueChecks[i].completion));
            }
        }
        // Erased before the delivery, because a completion may ask for a new check and so append
        // to dueChecks.
        dueChecks.erase(dueChecks.begin(), dueChecks.begin() + static_cast<std::ptrdiff_t>(due));
        checks->DeliverReady();
        return true;
    }

    void Push(Entry&& entry) {
        if (writer.Push(std::move(entry))) {
            return;
        }
        const std::string& name = entry.name; // a refused record stays with us
        if (!reportedRefusal) {
            // Only the first refusal is logged, so a game that logs often does not flood the log;
            // ReportLosses gives the total.
            reportedRefusal = true;
            log.Error("Analytics: \"" + name +
                      "\" was not stored: the store is not usable, the SDK has shut down, or too many "
                      "records wait for the disk; later losses are counted and reported at quit");
        }
    }

    // Counts dropped records as part of the accepted ones, while refused ones come on top. With
    // 100 accepted, 3 dropped and 5 refused, the line says 8 of 105.
    void ReportLosses() {
        const BatchWriterCounts counts = writer.GetCounts();
        if (counts.dropped + counts.refused > 0) {
            log.Error("Analytics: " + std::to_string(counts.dropped + counts.refused) + " of " +
                      std::to_string(counts.accepted + counts.refused) +
                      " records of this run were not stored in " + ShownPath());
        }
    }

    Engine::Log& log;
    Engine::Dispatcher& dispatcher;
    // Null when the SDK was built without the runtime's clock; OnGameTime then stays false.
    const Engine::Time* time;
    // Const, so the writer thread can read the path without a lock.
    const LocalAnalyticsSettings settings;
    const std::int64_t startedUs;

    // Writer thread only (after the open).
    std::optional<Sqlite::Database> db;
    // Declared after db and so destroyed before it, which releases the statements while their
    // connection is still open.
    struct Statements {
        Sqlite::WriteTransaction transaction;
        Sqlite::Statement insertEvent, insertParameter, insertProperty;
    } statements;
    std::atomic<std::int64_t> session{0};

    // Shared so that posted deliveries can hold a weak reference and notice that the SDK has gone.
    std::shared_ptr<CheckState> checks = std::make_shared<CheckState>();

    // Main thread only: the checks answered on game time, in the order they were asked for.
    struct DueCheck {
        CheckCompletion completion;
        // On the clock of time->UnscaledTime(), in seconds.
        double due;
    };
    std::vector<DueCheck> dueChecks;
    bool reportedSlowOpen = false;

    bool reportedRefusal = false;
    bool shutDown = false;

    // Last, so that it is destroyed first: its destructor commits and joins while the rest lives.
    BatchWriter<Entry> writer;
};

// Passes no clock, so checks take the wall-time path whatever the settings ask for.
LocalAnalyticsSdk::LocalAnalyticsSdk(Engine::Log& log, Engine::Dispatcher& dispatcher,
                                     LocalAnalyticsSettings settings)
    : impl(std::make_unique<Impl>(log, dispatcher, nullptr, std::move(settings))) {
    if (impl->settings.answerClock == AnswerClock::GameTime) {
        log.Error(
            "Analytics: a game-time answer clock needs the runtime's time; the check answers on wall time");
    }
}

LocalAnalyticsSdk::LocalAnalyticsSdk(Engine::Log& log, Engine::Dispatcher& dispatcher,
                                     const Engine::Time& time, LocalAnalyticsSettings settings)
    : impl(std::make_unique<Impl>(log, dispatcher, &time, std::move(settings))) {}

LocalAnalyticsSdk::~LocalAnalyticsSdk() {
    if (!impl->shutDown) {
        Shutdown();
    }
}

// An empty completion is ignored and does not start the writer.
void LocalAnalyticsSdk::CheckAndFixDependenciesAsync(CheckCompletion completion) {
    if (!completion) {
        return;
    }
    if (impl->OnGameTime()) {
        impl->dueChecks.push_back(
            {std::move(completion), impl->time->UnscaledTime() + impl->settings.checkSeconds});
        // Lets the store open while checkSeconds runs. AnswerDueChecks only waits for the status
        // and does not start the writer itself.
        impl->writer.Start();
        return;
    }
    bool known = false;
    {
        // The test and the push share one lock, the counterpart of the one in Open, so the
        // completion cannot join the waiting list after Open has emptied it.
        std::lock_guard lock(impl->checks->mutex);
        known = impl->checks->status.has_value();
        (known ? impl->checks->ready : impl->checks->waiting).push_back(std::move(completion));
    }
    if (known) {
        impl->PostDelivery();
    } else {
        impl->writer.Start();
    }
}

// The clock choice is fixed for the object's life, so only one of dueChecks and waiting is ever
// filled, and at most one of the two waits here blocks.
bool LocalAnalyticsSdk::AnswerPendingChecks(double timeoutSeconds) {
    const bool answered = impl->AnswerDueChecks(std::nullopt, timeoutSeconds);
    bool waiting = false;
    {
        std::unique_lock lock(impl->checks->mutex);
        if (!impl->checks->waiting.empty()) {
            impl->checks->known.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                         [&] { return impl->checks->status.has_value(); });
        }
        // Open sets the status and empties this list under the same lock, so anything still here
        // means that the wait timed out.
        waiting = !impl->checks->waiting.empty();
    }
    // Also runs completions whose posted delivery has not had its turn yet; that work then finds
    // nothing to do.
    impl->checks->DeliverReady();
    return answered && !waiting;
}

void LocalAnalyticsSdk::EventSystem() {
    if (!impl->dueChecks.empty()) {
        // Only the first late frame blocks, for up to openWaitSeconds; after the warning each
        // frame just polls. A filled dueChecks implies that time is set, since only the game-time
        // path adds to it.
        const double wait = impl->reportedSlowOpen ? 0.0 : impl->settings.openWaitSeconds;
        (void)impl->AnswerDueChecks(impl->time->UnscaledTime(), wait);
    }
}

void LocalAnalyticsSdk::LogEvent(std::string_view name) {
    LogEvent(name, {});
}

void LocalAnalyticsSdk::LogEvent(std::string_view name, Parameters parameters) {
    if (name.empty()) {
        impl->log.Warning("Analytics: an event with an empty name was logged; it is stored, but an analytics "
                          "service would refuse it");
    }
    Entry entry;
    entry.kind = Entry::Kind::Event;
    entry.timeUs = UnixMicrosecondsNow();
    // Copied, because the writer uses the name after this call has returned and the caller's text
    // may be gone.
    entry.name = name;
    entry.parameters = std::move(parameters);
    impl->Push(std::move(entry));
}

// Each call adds a row instead of replacing the last value, so the store keeps the history of a
// property.
void LocalAnalyticsSdk::SetUserProperty(std::string_view name, std::string_view value) {
    Entry entry;
    entry.kind = Entry::Kind::UserProperty;
    entry.timeUs = UnixMicrosecondsNow();
    entry.name = name;
    entry.value = value;
    impl->Push(std::move(entry));
}

void LocalAnalyticsSdk::Shutdown() {
    if (impl->shutDown) {
        return;
    }
    // Set first, so that a second call, or the destructor after an explicit Shutdown, does not
    // report the losses again.
    impl->shutDown = true;
    // Stopped before the report, so that the counts include the outcome of the final commit.
    impl->writer.Stop();
    impl->ReportLosses();
}

bool LocalAnalyticsSdk::Flush() {
    return impl->writer.Flush();
}

std::optional<std::int64_t> LocalAnalyticsSdk::SessionId() const {
    const std::int64_t id = impl->session.load();
    return id != 0 ? std::optional<std::int64_t>(id) : std::nullopt;
}

const std::string& LocalAnalyticsSdk::StorePath() const {
    return impl->settings.storePath;
}

BatchWriterCounts LocalAnalyticsSdk::Counts() const {
    return impl->writer.GetCounts();
}

// An open that has not finished gives an empty result, which does not equal false, so this is true
// only after a failed open.
bool LocalAnalyticsSdk::StoreUnusable() const {
    return impl->writer.OpenResult() == std::optional<bool>(false);
}

} // namespace Sdk
