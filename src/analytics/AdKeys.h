#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace Engine {
class Log;
}

namespace Quelt {

/// The per-game identifiers of the outside services: the ad unit ids of the ad mediation SDK and the
/// app and event tokens of the attribution SDK. The service layer asks `Instantiate()` for a provider;
/// each game derives one class from AdKeys that overrides the getters, and registers it at start-up
/// with `RegisterDerivative<T>()`. An empty value (nullopt) or an empty string switches the feature
/// off. Providers hold no state; several instances coexist.
///
/// The registration is process-wide (a program has one game); it is meant to be made once at start-up
/// on the main thread, and is guarded so that it may be made from any thread.
class AdKeys {
public:
    /// The simple class name used in the error line of a missing derived class.
    static constexpr std::string_view ClassName = "AdKeys";

    AdKeys() = default;
    virtual ~AdKeys() = default;

    virtual std::optional<std::string> MaxInterstitialAdUnitId() const { return std::nullopt; }
    virtual std::optional<std::string> MaxRewardedAdUnitId() const { return std::nullopt; }
    virtual std::optional<std::string> MaxBannerAdUnitId() const { return std::nullopt; }
    virtual std::optional<std::string> AdjustAppToken() const { return std::nullopt; }
    virtual std::optional<std::string> AdjustEngagementEventToken() const { return std::nullopt; }
    virtual std::optional<std::string> AdjustLevelEndEventToken() const { return std::nullopt; }
    virtual std::optional<std::string> AdjustLevelLoopEventToken() const { return std::nullopt; }
    virtual std::optional<std::string> AdjustLevelStartEventToken() const { return std::nullopt; }
    virtual std::optional<std::string> AdjustPurchaseEventToken() const { return std::nullopt; }
    virtual std::optional<std::string> AdjustSessionStartEventToken() const { return std::nullopt; }

    /// A new provider, never null: an instance of the first registered class derived from AdKeys, or,
    /// when none is registered, a base AdKeys after the error line "AdKeys の派生クラスが見当たりません。"
    /// on `log` (on every such call).
    static std::unique_ptr<AdKeys> Instantiate(Engine::Log& log);

    /// Makes `T` (derived from AdKeys, with a public parameterless constructor) known to
    /// Instantiate. Registering a class again keeps its first place.
    template <class T> static void RegisterDerivative() {
        static_assert(std::is_base_of_v<AdKeys, T> && !std::is_same_v<AdKeys, T>,
                      "RegisterDerivative<T> needs a class derived from Quelt::AdKeys");
        static_assert(std::is_default_constructible_v<T>, "the provider needs a parameterless constructor");
        std::lock_guard lock(RegistryMutex());
        for (const Derivative& known : Registry()) {
            if (known.type == std::type_index(typeid(T))) {
                return;
            }
        }
        Registry().push_back({std::type_index(typeid(T)), [] { return std::unique_ptr<AdKeys>(new T()); }});
    }

    /// Forgets a registration (tests that try several providers in one process).
    template <class T> static void UnregisterDerivative() {
        std::lock_guard lock(RegistryMutex());
        std::erase_if(Registry(),
                      [](const Derivative& known) { return known.type == std::type_index(typeid(T)); });
    }

private:
    struct Derivative {
        std::type_index type;
        std::unique_ptr<AdKeys> (*make)();
    };

    /// The first registered class that is not T itself and can be used as a T, or T itself (with the
    /// error line) when there is none.
    template <class T> static std::unique_ptr<T> InstantiateDerivative(Engine::Log& log) {
        std::vector<Derivative> candidates;
        {
            std::lock_guard lock(RegistryMutex());
            candidates = Registry();
        }
        for (const Derivative& candidate : candidates) {
            if (candidate.type == std::type_index(typeid(T))) {
                continue;
            }
            std::unique_ptr<AdKeys> made = candidate.make();
            if (dynamic_cast<T*>(made.get()) != nullptr) {
                return std::unique_ptr<T>(static_cast<T*>(made.release()));
            }
        }
        ReportMissingDerivative(log, T::ClassName);
        return std::make_unique<T>();
    }

    static void ReportMissingDerivative(Engine::Log& log, std::string_view className);
    static std::vector<Derivative>& Registry();
    static std::mutex& RegistryMutex();
};

} // namespace Quelt
