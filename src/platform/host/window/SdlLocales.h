#pragma once

#include <string>
#include <vector>

namespace Engine {

/// The user's preferred locales as SDL reads them from the system, most wanted first ("ja_JP", "en");
/// empty when the system says nothing or SDL cannot tell. Needs no window and no SDL_Init.
std::vector<std::string> SdlPreferredLocales();

} // namespace Engine
