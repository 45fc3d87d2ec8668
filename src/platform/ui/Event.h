#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

/// Names one listener of an Event. kNoListener names none; AddListener returns it for an empty callback.
using ListenerId = std::uint64_t;
inline constexpr ListenerId kNoListener = 0;

/// A list of callbacks that Invoke calls in the order they were added: a button's click, a toggle's
/// change. Listeners are told apart by the id AddListener returns, since std::function cannot be
/// compared.
///
/// Invoke is safe against what listeners do meanwhile: a listener added during an Invoke is first
/// called by the next one; a listener removed during an Invoke is not called later in it (also when
/// it removes itself); nested Invokes of the same event work; and if the event itself is destroyed by
/// a listener (its owner torn down), the listeners after that one are not called and nothing freed is
/// touched. An exception from a listener ends that Invoke and propagates to its caller; the event
/// stays consistent and usable. Not copyable; main thread only.
template <class... Args> class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    ~Event() {
        if (state) {
            state->alive = false;
        }
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Adds a listener and returns its id; an empty callback is refused and gives kNoListener.
    ListenerId AddListener(Listener listener) {
        if (!listener) {
            return kNoListener;
        }
        State& s = EnsureState();
        const ListenerId id = s.nextId++;
        s.entries.push_back(std::make_shared<Entry>(Entry{id, std::move(listener), false}));
        return id;
    }

    /// Removes the listener with this id. False when no listener has it (never added, already removed,
    /// or kNoListener).
    bool RemoveListener(ListenerId id) {
        if (!state || id == kNoListener) {
            return false;
        }
        for (auto& entry : state->entries) {
            if (entry->id == id && !entry->removed) {
                entry->removed = true;
                Compact(*state);
                return true;
            }
        }
        return false;
    }

    void RemoveAllListeners() {
        if (!state) {
            return;
        }
        for (auto& entry : state->entries) {
            entry->removed = true;
        }
        Compact(*state);
    }

    /// Listeners that are added and not removed.
    std::size_t ListenerCount() const {
        std::size_t count = 0;
        if (state) {
            for (const auto& entry : state->entries) {
                count += entry->removed ? 0u : 1u;
            }
        }
        return count;
    }

    /// Calls every listener present when the call began, in order, skipping those removed meanwhile.
    void Invoke(Args... args) {
        if (!state) {
            return;
        }
        // The local reference keeps the list alive should a listener destroy this event.
        const std::shared_ptr<State> keep = state;
        InvokeScope scope(*keep);
        const std::size_t count = keep->entries.size();
        for (std::size_t i = 0; i < count && keep->alive; ++i) {
            // Entries are shared so that the callback being run survives its removal and the list's growth.
            const std::shared_ptr<Entry> entry = keep->entries[i];
            if (!entry->removed) {
                entry->call(args...);
            }
        }
    }

private:
    struct Entry {
        ListenerId id;
        Listener call;
        bool removed;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        ListenerId nextId = 1;
        int invoking = 0; // nesting depth of Invoke; removed entries are erased when it is 0
        bool alive = true;
    };
    class InvokeScope {
    public:
        explicit InvokeScope(State& s)
            : s(s) {
            ++s.invoking;
        }
        ~InvokeScope() {
            --s.invoking;
            Compact(s);
        }
        InvokeScope(const InvokeScope&) = delete;
        InvokeScope& operator=(const InvokeScope&) = delete;

    private:
        State& s;
    };

    State& EnsureState() {
        if (!state) {
            state = std::make_shared<State>();
        }
        return *state;
    }

    static void Compact(State& s) {
        if (s.invoking > 0) {
            return;
        }
        std::erase_if(s.entries, [](const std::shared_ptr<Entry>& entry) { return entry->removed; });
    }

    // Created with the first listener, so that an event nobody listens to costs no allocation.
    std::shared_ptr<State> state;
};

} // namespace Engine
