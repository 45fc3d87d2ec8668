#pragma once

#include "platform/core/Result.h"

#include <string>
#include <vector>

namespace Engine {

/// The places a program looks for its assets folder (the one that holds Resources/), in order: beside
/// the executable (<its folder>/assets), the data folder of an installation (<its folder>/../share/
/// mosquito/assets, then the one of the prefix the program was built for), then $MOSQUITO_ASSETS.
/// Nothing points into the source tree: a build tree links its assets beside its programs.
std::vector<std::string> AssetsDirectoryCandidates();

/// The first of the candidates that holds a Resources folder; an Error that lists where it looked.
Result<std::string> FindAssetsDirectory();

} // namespace Engine
