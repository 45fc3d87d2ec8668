/*
 * Turns a language value into its fixed English name; the return after the switch covers a value
 * that matches no enumerator, such as one cast from an integer.
 */
#include "platform/core/Application.h"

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
    return "Other";
}

} // namespace Engine
