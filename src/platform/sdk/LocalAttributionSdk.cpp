/*
 * Turns attribution calls into rows of a SQLite store and later hands the install's record to the
 * game's callback. The main thread fills a Call, Record stamps it and pushes it to the
 * BatchWriter, and the writer thread opens the store in Open and writes each batch in one
 * transaction in Commit. The first Start to be committed also loads or creates the install row,
 * which Commit publishes under the mutex. EventSystem picks it up there once the delay has passed
 * and calls the callback once. If the store cannot be opened, Open or Start, whichever comes
 * second, makes a temporary record instead.
 */
#include "platform/sdk/LocalAttributionSdk.h"

#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/sdk/DiskRoom.h"
#include "platform/sdk/StoreSession.h"
#include "platform/sdk/StoreTime.h"
#include "platform/sqlite/Database.h"
#include "platform/sqlite/WriteTransaction.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <utility>
#include <variant>
#include <vector>

namespace Sdk {

namespace {

// The literals have no commas between them, so the array holds a single entry that creates all
// three tables. The CHECK on install.id limits that table to one row. LocalAttributionStore reads
// `calls` by these column names, so a change here must be matched there.
constexpr const char* kMigrations[] = {
    "CREATE TABLE install(id INTEGER PRIMARY KEY CHECK(id = 1), adid TEXT NOT NULL, tracker_token TEXT NOT "
    "NULL,"
    " app_token TEXT, created_us INTEGER NOT NULL);"
    "CREATE TABLE sessions(id INTEGER PRIMARY KEY AUTOINCREMENT, started_us INTEGER NOT NULL);"
    "CREATE TABLE calls(id INTEGER PRIMARY KEY, session INTEGER NOT NULL, time_us INTEGER NOT NULL,"
    " kind TEXT NOT NULL, token TEXT, environment TEXT, needs_cost INTEGER, callback_object TEXT, revenue "
    "REAL,"
    " currency TEXT, source TEXT, network TEXT, ad_unit TEXT, placement TEXT, callback_params TEXT);",
};

constexpr const char* kOrganic = "Organic";

struct Call {
    enum class Kind : std::uint8_t { Start, Event, AdRevenue, AttStatusCheck };
    Kind kind = Kind::Start;
    std::int64_t timeUs = 0;
    // The fields in use depend on the kind. token is the app token for a Start and the event's own
    // token for an Event; environment, needsCost and callbackObject are filled by Start alone;
    // source, network, adUnit and placement by TrackAdRevenue alone; revenue and currency by both
    // events and ad revenue.
    std::optional<std::string> token;
    std::optional<std::string> environment;
    std::optional<bool> needsCost;
    std::optional<std::string> callbackObject;
    std::optional<double> revenue;
    std::optional<std::string> currency;
    std::optional<std::string> source;
    std::optional<std::string> network;
    std::optional<std::string> adUnit;
    std::optional<std::string> placement;
    std::optional<std::string> callbackParameters; // JSON array of [key, value]
};

// These texts are stored in calls.kind, and ReadAdRevenueTotals selects on 'ad_revenue', so
// renaming one would separate old rows from new ones. The last return is reached only by a value
// outside the enum.
const char* KindName(Call::Kind kind) {
    switch (kind) {
    case Call::Kind::Start:
        return "start";
    case Call::Kind::Event:
        return "event";
    case Call::Kind::AdRevenue:
        return "ad_revenue";
    case Call::Kind::AttStatusCheck:
        return "att_status_check";
    }
    return "unknown";
}

// Builds 32 lower-case hex digits, one random draw per digit: a draw of 43 leaves 11 after % 16
// and gives 'b'. The id is different on each call, so it stays stable only because the install row
// keeps it.
std::string RandomDeviceId() {
    std::random_device device;
    std::string id;
    constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        id.push_back(kHex[device() % 16u]);
    }
    return id;
}

/// The tracker token of the app's organic installs: six letters and digits derived from the app token,
/// so that every install of one app shares it.
std::string OrganicTrackerToken(const std::optional<std::string>& appToken) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (const char c : appToken.value_or("")) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string token;
    for (int i = 0; i < 6; ++i) {
        // Takes base-36 digits from the low end of the hash. A hash of 73 would give 'b' (73 % 36
        // = 1), then 'c' (73 / 36 = 2), then four times 'a' once the quotient is 0. The length is
        // therefore six for any hash.
        token.push_back(kDigits[hash % 36u]);
        hash /= 36u;
    }
    return token;
}

// Shared by the stored install and the temporary one, so the callback sees the same shape of
// record either way. Fields not set here keep the defaults of AttributionRecord.
AttributionRecord OrganicAttribution(std::string adid, std::string trackerToken) {
    AttributionRecord record;
    record.adid = std::move(adid);
    record.network = kOrganic;
    record.trackerName = kOrganic;
    record.trackerToken = std::move(trackerToken);
    return record;
}

} // namespace

struct LocalAttributionSdk::Impl {
    // The initializers use this->settings because the parameter has already been moved from. The
    // writer comes last, so the settings, the mutex and the other members its callbacks touch
    // exist before it does.
    Impl(Engine::Log& log, Engine::Dispatcher& dispatcher, const Engine::Time& time,
         LocalAttributionSettings settings)
        : log(log)
        , dispatcher(dispatcher)
        , time(time)
        , settings(std::move(settings))
        , startedUs(UnixMicrosecondsNow())
        , writer(
              WithDiskFloor(this->settings.writer, this->settings.storePath, this->settings.minFreeDiskBytes),
              [this] { return Open(); }, [this](std::vector<Call>& batch) { return Commit(batch); },
              [this](const std::string& message) { PostError("Attribution store: " + message); }) {}

    // --- Writer thread ---------------------------------------------------------------------------

    bool Open() {
        // A damaged store is moved aside and replaced: the fresh one keeps a new install id from
        // now on, where a store left broken would give every run an id of its own.
        std::string movedAside;
        auto opened = Sqlite::Database::OpenStore(settings.storePath, kMigrations, movedAside);
        if (!movedAside.empty()) {
            PostError("Attribution store " + movedAside);
        }
        std::string failure;
        if (auto* problem = std::get_if<Sqlite::Database::OpenFailure>(&opened)) {
            failure = problem->message;
        } else {
            db.emplace(std::move(std::get<Sqlite::Database>(opened)));
            // Each step runs only if the one before it succeeded, and the first message is kept as
            // the failure. RecordSession yields the id that InsertCall writes on every call of
            // this run.
            if (Engine::Result<void> durable = db->UseDurableJournal(); !durable) {
                failure = durable.ErrorMessage();
            } else if (Engine::Result<void> prepared = PrepareStatements(); !prepared) {
                failure = prepared.ErrorMessage();
            } else if (Engine::Result<std::int64_t> id = RecordSession(*db, startedUs); !id) {
                failure = id.ErrorMessage();
            } else {
                session = *id;
            }
        }
        if (failure.empty()) {
            return true;
        }
        // Prepared statements belong to their SQLite connection, so they are released before the
        // database is closed. With db empty, Commit returns an error instead of touching a
        // statement.
        statements = {};
        db.reset();
        PostError("Attribution store " + ShownPath() + " cannot be used (" + failure +
                  "); the calls of this run are not recorded and this install gets an id for this run only");
        {
            // Start and this block take the same mutex, so exactly one of them makes the temporary
            // record. If Start came first, started is set and the record is made here; if not,
            // openFailed tells the later Start to make it.
            std::lock_guard lock(mutex);
            if (started && !attribution) {
                attribution = OrganicAttribution(RandomDeviceId(), OrganicTrackerToken(startToken));
            }
            openFailed = true;
        }
        // Wakes an EventSystem that is waiting for the install, which would otherwise sit out its
        // full wait.
        attributionKnown.notify_all();
        return false;
    }

    Engine::Result<void> PrepareStatements() {
        const Sqlite::Database::Prepared targets[] = {
            {&statements.insertCall, "INSERT INTO calls(session, time_us, kind, token, environment, "
                                     "needs_cost, callback_object, revenue,"
                                     " currency, source, network, ad_unit, placement, callback_params)"
                                     " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"},
            {&statements.readInstall, "SELECT adid, tracker_token FROM install WHERE id = 1"},
            {&statements.createInstall,
             "INSERT INTO install(id, adid, tracker_token, app_token, created_us) VALUES(1, ?1, ?2, ?3, ?4)"},
        };
        if (Engine::Result<void> prepared = statements.transaction.Prepare(*db); !prepared) {
            return prepared;
        }
        return db->PrepareAll(targets);
    }

    // Writes the whole batch or nothing: a call that cannot be inserted, or an install that cannot
    // be loaded, rolls back the calls before it too. The install is created in the same
    // transaction as the Start that needs it.
    Engine::Result<void> Commit(std::vector<Call>& batch) {
        if (!db) {
            return Engine::Error{"the attribution store is not open"};
        }
        if (Engine::Result<void> begun = statements.transaction.Begin(); !begun) {
            return begun;
        }
        std::optional<AttributionRecord> loaded;
        for (const Call& call : batch) {
            Engine::Result<void> inserted = InsertCall(call);
            if (!inserted) {
                statements.transaction.RollBack();
                return Engine::Error{"cannot record " + std::to_string(batch.size()) +
                                     " attribution calls: " + inserted.ErrorMessage()};
            }
            // Only the first Start needs the install. `loaded` covers a second Start in the same
            // batch, installKnown one in a later batch; both are still inserted as calls.
            if (call.kind == Call::Kind::Start && !loaded && !installKnown) {
                Engine::Result<AttributionRecord> install = LoadOrCreateInstall(call.token);
                if (!install) {
                    statements.transaction.RollBack();
                    return Engine::Error{install.ErrorMessage()};
                }
                loaded = std::move(*install);
            }
        }
        if (Engine::Result<void> committed = statements.transaction.Commit(); !committed) {
            return committed;
        }
        // Published only after the commit, so nobody sees a device id whose row was rolled back.
        // After a failed batch installKnown is still false, and a later Start tries again.
        if (loaded) {
            installKnown = true;
            {
                std::lock_guard lock(mutex);
                attribution = std::move(loaded);
            }
            attributionKnown.notify_all();
        }
        return {};
    }

    Engine::Result<void> InsertCall(const Call& call) {
        Sqlite::Statement& insert = statements.insertCall;
        // The numbers are the ?1 to ?14 of the INSERT in PrepareStatements, so its column list and
        // these binds must change together. The id is not bound: SQLite assigns it, and ReadCalls
        // sorts by it.
        insert.Bind(1, session).Bind(2, call.timeUs).Bind(3, KindName(call.kind)).Bind(4, call.token);
        insert.Bind(5, call.environment);
        if (call.needsCost) {
            insert.Bind(6, *call.needsCost ? 1 : 0);
        }
        insert.Bind(7, call.callbackObject)
            .Bind(8, call.revenue)
            .Bind(9, call.currency)
            .Bind(10, call.source);
        insert.Bind(11, call.network)
            .Bind(12, call.adUnit)
            .Bind(13, call.placement)
            .Bind(14, call.callbackParameters);
        return insert.Run();
    }

    Engine::Result<AttributionRecord> LoadOrCreateInstall(const std::optional<std::string>& appToken) {
        Sqlite::Statement& read = statements.readInstall;
        Engine::Result<bool> row = read.Step();
        if (!row) {
            return Engine::Error{"cannot read the install: " + row.ErrorMessage()};
        }
        // The stored tracker token wins over one derived from appToken, so an install keeps its
        // token even if a later run starts with another app token. Reset comes after both texts
        // are read, because it ends the row they come from.
        if (*row) {
            AttributionRecord record = OrganicAttribution(read.Text(0), read.Text(1));
            read.Reset();
            return record;
        }
        const std::string adid = RandomDeviceId();
        const std::string trackerToken = OrganicTrackerToken(appToken);
        Engine::Result<void> created = statements.createInstall.Bind(1, adid)
                                           .Bind(2, trackerToken)
                                           .Bind(3, appToken)
                                           .Bind(4, UnixMicrosecondsNow())
                                           .Run();
        if (!created) {
            return Engine::Error{"cannot record the install: " + created.ErrorMessage()};
        }
        return OrganicAttribution(adid, trackerToken);
    }

    // --- Any thread ------------------------------------------------------------------------------

    void PostError(std::string text) {
        // Captures the log and the text but not `this`, so the posted message does not depend on
        // this Impl when it runs. The log itself must still exist then.
        dispatcher.Post([&log = log, text = std::move(text)] { log.Error(text); });
    }

    std::string ShownPath() const { return settings.storePath.empty() ? "(in memory)" : settings.storePath; }

    // --- Main thread -----------------------------------------------------------------------------

    void Record(Call&& call) {
        // Reads started without the mutex because only Start writes it, on this same thread. The
        // warning comes once per run, but the early calls are queued like any other.
        if (!started && !warnedBeforeStart && call.kind != Call::Kind::Start) {
            warnedBeforeStart = true;
            log.Warning(
                std::string("Attribution: ") + KindName(call.kind) +
                " before Start; recorded, but an attribution service would ignore calls before its start");
        }
        // Stamped here rather than in the writer, so the row holds the time of the call and not
        // the time the batch reached the disk.
        call.timeUs = UnixMicrosecondsNow();
        if (writer.Push(std::move(call))) {
            return;
        }
        // Only the first refusal is logged here; Shutdown reports the total. kind can still be
        // read after std::move because moving a Call merely copies the enum.
        if (!reportedRefusal) {
            reportedRefusal = true;
            log.Error(
                std::string("Attribution: a ") + KindName(call.kind) +
                " call was not recorded: the store is not usable, the SDK has shut down, or too many calls "
                "wait for the disk");
        }
    }

    Engine::Log& log;
    Engine::Dispatcher& dispatcher;
    const Engine::Time& time;
    // Both threads read the settings without a lock, which holds only as long as they stay const.
    const LocalAttributionSettings settings;
    const std::int64_t startedUs;

    // Writer thread only.
    std::optional<Sqlite::Database> db;
    // Declared after db, so the statements are destroyed before the connection they were prepared
    // on.
    struct Statements {
        Sqlite::WriteTransaction transaction;
        Sqlite::Statement insertCall, readInstall, createInstall;
    } statements;
    std::int64_t session = 0;
    bool installKnown = false;

    // Shared between the threads.
    mutable std::mutex mutex;
    std::condition_variable attributionKnown;
    bool started = false;
    std::optional<std::string> startToken;
    std::optional<AttributionRecord> attribution;
    bool openFailed = false;

    // Main thread only.
    std::function<void(const AttributionRecord&)> attributionChanged;
    double startTime = 0.0;
    bool reported = false;
    bool reportedSlowRead = false;
    bool warnedBeforeStart = false;
    bool reportedRefusal = false;
    bool shutDown = false;

    // Last, so that it is destroyed first: it commits and joins while the rest lives.
    BatchWriter<Call> writer;
};

LocalAttributionSdk::LocalAttributionSdk(Engine::Log& log, Engine::Dispatcher& dispatcher,
                                         const Engine::Time& time, LocalAttributionSettings settings)
    : impl(std::make_unique<Impl>(log, dispatcher, time, std::move(settings))) {}

LocalAttributionSdk::~LocalAttributionSdk() {
    Shutdown();
}

void LocalAttributionSdk::Start(AttributionConfig config) {
    Call call;
    call.kind = Call::Kind::Start;
    call.token = config.appToken;
    call.environment = AttributionEnvironmentName(config.environment);
    call.needsCost = config.needsCost;
    call.callbackObject = config.callbackObjectName;
    bool again = false;
    {
        std::lock_guard lock(impl->mutex);
        again = impl->started;
        if (!again) {
            // Set before Record queues the call, so an Open that fails from now on finds both the
            // flag and the token for its temporary record.
            impl->started = true;
            impl->startToken = config.appToken;
            // Open has already failed and found no start, so it left the record to this call.
            if (impl->openFailed) {
                impl->attribution =
                    OrganicAttribution(RandomDeviceId(), OrganicTrackerToken(config.appToken));
            }
        }
    }
    if (again) {
        impl->log.Warning("Attribution: Start was called again; the second start is recorded and ignored");
    }
    if (!config.appToken || config.appToken->empty()) {
        impl->log.Warning(
            "Attribution: started without an app token; the start is recorded, but an attribution "
            "service would refuse it");
    }
    // A second Start changes neither the callback nor the delay's starting point; only its call
    // row is added.
    if (!again) {
        impl->attributionChanged = std::move(config.attributionChanged);
        impl->startTime = impl->time.RealtimeSinceStartup();
    }
    impl->Record(std::move(call));
}

void LocalAttributionSdk::TrackEvent(const AttributionEvent& event) {
    if (!event.token || event.token->empty()) {
        impl->log.Warning(
            "Attribution: an event without a token was tracked; it is recorded, but an attribution "
            "service would refuse it");
    }
    Call call;
    call.kind = Call::Kind::Event;
    call.token = event.token;
    call.revenue = event.revenue;
    call.currency = event.currency;
    if (!event.callbackParameters.empty()) {
        // An array of pairs keeps the order and any repeated key, which a JSON object would not.
        // The parameters a=1 and b=2 become [["a","1"],["b","2"]].
        nlohmann::json pairs = nlohmann::json::array();
        for (const auto& [key, value] : event.callbackParameters) {
            pairs.push_back({key, value});
        }
        // Compact output on one line. With `replace`, invalid UTF-8 turns into the replacement
        // character, where the default handler would throw.
        call.callbackParameters = pairs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    impl->Record(std::move(call));
}

void LocalAttributionSdk::TrackAdRevenue(const AdRevenueRecord& adRevenue) {
    Call call;
    call.kind = Call::Kind::AdRevenue;
    call.source = adRevenue.source;
    call.revenue = adRevenue.revenue;
    call.currency = adRevenue.currency;
    call.network = adRevenue.network;
    call.adUnit = adRevenue.adUnit;
    call.placement = adRevenue.placement;
    impl->Record(std::move(call));
}

void LocalAttributionSdk::CheckForNewAttStatus() {
    Call call;
    call.kind = Call::Kind::AttStatusCheck;
    impl->Record(std::move(call));
}

void LocalAttributionSdk::EventSystem() {
    // attributionChanged is empty until Start sets it, so startTime is never used before it has a
    // value. With a start at 2.0 s and a delay of 3.0 s, the next check holds everything back
    // until 5.0 s.
    if (impl->reported || !impl->attributionChanged) {
        return;
    }
    if (impl->time.RealtimeSinceStartup() < impl->startTime + impl->settings.attributionDelaySeconds) {
        return;
    }
    std::optional<AttributionRecord> record;
    {
        std::unique_lock lock(impl->mutex);
        // wait_for releases the mutex while it sleeps, so Commit or Open can store the record, and
        // it returns at once if the record is already there. After one timeout reportedSlowRead
        // skips the wait, so later frames just look and do not block again.
        if (impl->settings.answerClock == AnswerClock::GameTime && !impl->reportedSlowRead) {
            // Due now on game time: the frame waits for the writer rather than depend on its speed.
            const bool read = impl->attributionKnown.wait_for(
                lock, std::chrono::duration<double>(impl->settings.readWaitSeconds),
                [&] { return impl->attribution.has_value(); });
            if (!read) {
                impl->reportedSlowRead = true;
                impl->log.Warning("Attribution: the install in " + impl->ShownPath() +
                                  " has not been read after " +
                                  std::to_string(impl->settings.readWaitSeconds) +
                                  " s; the attribution is reported once it has");
            }
        }
        record = impl->attribution;
    }
    if (!record) {
        return; // the install is still being read; it is reported in the first frame after
    }
    // Set before the call, so the callback cannot be entered twice. The mutex is already released,
    // which lets the callback use InstallAttribution; that locks the same non-recursive mutex.
    impl->reported = true;
    impl->attributionChanged(*record);
}

void LocalAttributionSdk::Shutdown() {
    if (impl->shutDown) {
        return;
    }
    // The flag makes the destructor's call do nothing after an explicit Shutdown. The counts are
    // read after Stop, so they include what happened to the last batch.
    impl->shutDown = true;
    impl->writer.Stop();
    const BatchWriterCounts counts = impl->writer.GetCounts();
    if (counts.dropped + counts.refused > 0) {
        impl->log.Error("Attribution: " + std::to_string(counts.dropped + counts.refused) +
                        " calls of this run were not recorded in " + impl->ShownPath());
    }
}

bool LocalAttributionSdk::Flush() {
    return impl->writer.Flush();
}

std::optional<AttributionRecord> LocalAttributionSdk::InstallAttribution() const {
    // The writer thread may be storing the record at this moment, so the copy is made under the
    // lock.
    std::lock_guard lock(impl->mutex);
    return impl->attribution;
}

bool LocalAttributionSdk::AttributionReported() const {
    return impl->reported;
}

} // namespace Sdk
