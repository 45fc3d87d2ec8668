#pragma once

#include <string_view>

namespace App {

/// The charting library of the report page (uPlot, vendored in third_party/uplot), built into the
/// program so that the page carries it inline. Both views point at static storage.
std::string_view UplotScript();
/// Its style sheet.
std::string_view UplotStyle();

} // namespace App
