#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

enum class SystemLanguage {
    English,
    Japanese,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    Korean,
    Other
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

enum class PlatformFamily { Linux, Android, IPhone, Editor };

/// What the application knows about itself and its device: version, data paths, language,
/// reachability, focus, platform family, the target frame rate and the low-memory notification.
class Application {
public:
    std::string version = "0.1.0";
    /// Folder of the persistent data (settings store, logs, SDK stores).
    std::string persistentDataPath;
    /// Folder of the shipped data (the resource folder lives below it).
    std::string dataPath;
    /// Folder of shipped files read as they are (below the data folder).
    std::string streamingAssetsPath;
    SystemLanguage systemLanguage = SystemLanguage::English;
    PlatformFamily platform = PlatformFamily::Linux;
    bool isFocused = true;
    /// Frames per second the host aims for; -1 for the platform default.
    int targetFrameRate = -1;

    /// The platform's answer to "is the internet reachable?". The host installs the machine's (or a
    /// simulated) answer; without one the device counts as on a local network.
    NetworkReachability InternetReachability() const {
        return reachability ? reachability() : NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    void SetReachabilitySource(std::function<NetworkReachability()> source) {
        reachability = std::move(source);
    }

    using LowMemoryListener = std::function<void()>;
    void SubscribeLowMemory(LowMemoryListener listener) { lowMemoryListeners.push_back(std::move(listener)); }
    /// Tells every subscriber that the device runs low on memory (main thread).
    void NotifyLowMemory() {
        for (std::size_t i = 0; i < lowMemoryListeners.size(); ++i) {
            lowMemoryListeners[i]();
        }
    }

    /// Asks the host to end the run after this frame.
    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

    static std::string LanguageName(SystemLanguage language);

    /// The language a locale names: "ja", "ja_JP.UTF-8", "zh-Hans", "zh_CN" (Simplified), "zh_TW",
    /// "zh-Hant" (Traditional), "en_GB", "ko"; Other for any other language, none for a locale that
    /// names no language ("", "C", "POSIX").
    static std::optional<SystemLanguage> LanguageOfLocale(std::string_view locale);

    /// The system's language, as a phone reports it: the first of the user's preferred locales (most
    /// wanted first, as SDL_GetPreferredLocales lists them) that names a language; then the locale
    /// variables in their POSIX order of precedence, LC_ALL, LC_MESSAGES, LANG (null or empty when
    /// unset); English when none says. `source`, when given, receives the locale that decided.
    static SystemLanguage DetectSystemLanguage(const std::vector<std::string>& preferredLocales, const char* lcAll,
                                               const char* lcMessages, const char* lang,
                                               std::string* source = nullptr);

private:
    std::function<NetworkReachability()> reachability;
    std::vector<LowMemoryListener> lowMemoryListeners;
    bool quitRequested = false;
};

} // namespace Engine
