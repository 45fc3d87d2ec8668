#pragma once

#include "app/ReportData.h"

#include <cstddef>
#include <string>

namespace App {

/// Writes the report of a ReportData as one self-contained HTML page: the summary tables with the
/// exact figures, and plots drawn in the browser by the inlined charting library from compact JSON
/// arrays. Series longer than `maxPlotPoints` are thinned for the plots only (a minimum and maximum
/// per bucket, so peaks stay visible). A page without events says so and draws no plot.
///
/// Once the plots are drawn, the page writes a hidden element `#report-status` with the plot count,
/// the count of coloured (series, not axis or grid) pixels of each canvas and any script errors, so
/// that a headless browser can check what a person would see.
class ReportPage {
public:
    struct Settings {
        std::size_t maxPlotPoints = 4000;
        /// Shown in the header, e.g. the time the report was written; may be empty.
        std::string writtenAt;
    };

    static std::string Render(const ReportData& data, const Settings& settings);
    static std::string Render(const ReportData& data) { return Render(data, Settings{}); }
};

} // namespace App
