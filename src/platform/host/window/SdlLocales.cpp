/*
 * Joins SDL's separate language and country strings into names such as "ja_JP", keeping SDL's
 * order.
 */
#include "platform/host/window/SdlLocales.h"

#include <SDL2/SDL.h>

namespace Engine {

std::vector<std::string> SdlPreferredLocales() {
    std::vector<std::string> locales;
    SDL_Locale* list = SDL_GetPreferredLocales();
    if (list == nullptr) {
        return locales;
    }
    // SDL ends the array with an entry whose language is null.
    for (const SDL_Locale* entry = list; entry->language != nullptr; ++entry) {
        std::string locale = entry->language;
        if (entry->country != nullptr && *entry->country != 0) {
            locale += "_";
            locale += entry->country;
        }
        locales.push_back(std::move(locale));
    }
    // SDL allocates the list as one block, so a single SDL_free releases the strings too; they
    // have been copied by now.
    SDL_free(list);
    return locales;
}

} // namespace Engine
