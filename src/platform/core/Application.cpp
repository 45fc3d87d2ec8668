/*
 * Maps locale strings to a SystemLanguage and a SystemLanguage to its name. DetectSystemLanguage
 * walks its candidates in order and passes them to LanguageOfLocale, which answers nullopt when a
 * locale names no language, so that the search can go on. An unsupported language is still an
 * answer, Other, and ends the search. Nothing here reads the environment or keeps state: the
 * caller passes in the locales and variable values.
 */
#include "platform/core/Application.h"

#include <algorithm>
#include <cctype>

namespace Engine {

std::string Application::LanguageName(SystemLanguage language) {
    switch (language) {
    case SystemLanguage::English:
        return "English";
    case SystemLanguage::Japanese:
        return "Japanese";
    case SystemLanguage::Chinese:
        return "Chinese";
    case SystemLanguage::ChineseSimplified:
        return "ChineseSimplified";
    case SystemLanguage::ChineseTraditional:
        return "ChineseTraditional";
    case SystemLanguage::Korean:
        return "Korean";
    case SystemLanguage::Other:
        return "Other";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Other";
}

namespace {

std::string Lower(std::string_view text) {
    std::string lowered(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

} // namespace

std::optional<SystemLanguage> Application::LanguageOfLocale(std::string_view locale) {
    // "ja_JP.UTF-8@euro": the codeset and modifier say nothing about the language.
    locale = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
    const std::string name = Lower(locale);
    if (name.empty() || name == "c" || name == "posix") {
        return std::nullopt;
    }
    const std::size_t cut = name.find_first_of("-_");
    const std::string language = name.substr(0, cut);
    // Without the npos test, cut + 1 would wrap to 0 and a bare "zh" would become its own rest.
    const std::string rest = cut == std::string::npos ? std::string() : name.substr(cut + 1);
    if (language == "en") {
        return SystemLanguage::English;
    }
    if (language == "ja") {
        return SystemLanguage::Japanese;
    }
    if (language == "ko") {
        return SystemLanguage::Korean;
    }
    if (language == "zh") {
        // A script subtag decides; otherwise the region: Taiwan, Hong Kong and Macau write Traditional.
        const auto has = [&rest](std::string_view part) {
            std::size_t at = 0;
            while ((at = rest.find(part, at)) != std::string::npos) {
                const bool startsPart = at == 0 || rest[at - 1] == '-' || rest[at - 1] == '_';
                const std::size_t end = at + part.size();
                const bool endsPart = end == rest.size() || rest[end] == '-' || rest[end] == '_';
                if (startsPart && endsPart) {
                    return true;
                }
                at = end;
            }
            return false;
        };
        // Script goes before region, so "zh-Hant-CN" gives Traditional despite its "cn".
        if (has("hant")) {
            return SystemLanguage::ChineseTraditional;
        }
        if (has("hans")) {
            return SystemLanguage::ChineseSimplified;
        }
        if (has("tw") || has("hk") || has("mo")) {
            return SystemLanguage::ChineseTraditional;
        }
        if (has("cn") || has("sg")) {
            return SystemLanguage::ChineseSimplified;
        }
        return SystemLanguage::Chinese;
    }
    return SystemLanguage::Other;
}

SystemLanguage Application::DetectSystemLanguage(const std::vector<std::string>& preferredLocales,
                                                 const char* lcAll, const char* lcMessages, const char* lang,
                                                 std::string* source) {
    const auto decide = [source](std::string_view locale) -> std::optional<SystemLanguage> {
        const std::optional<SystemLanguage> language = LanguageOfLocale(locale);
        // The source is written only on a decision, and with the full locale, codeset included.
        if (language && source) {
            *source = std::string(locale);
        }
        return language;
    };
    for (const std::string& locale : preferredLocales) {
        if (const auto language = decide(locale)) {
            return *language;
        }
    }
    for (const char* variable : {lcAll, lcMessages, lang}) {
        if (variable && *variable) {
            // The first variable that is set decides, as the C library reads them.
            if (const auto language = decide(variable)) {
                return *language;
            }
            // A set variable that names no language still ends the search: LC_ALL "C" with LANG
            // "ja_JP" gives English.
            break;
        }
    }
    // An empty source tells the caller that English is the default, not a locale's choice.
    if (source) {
        source->clear();
    }
    return SystemLanguage::English;
}

} // namespace Engine
