#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace App {

/// `mosquito report [--data-dir DIR] [--out FILE|-]`: writes one self-contained HTML page (summary
/// tables and plots, the charting library inlined) about what the stores of DIR hold; DIR defaults
/// to the game's data folder and FILE to mosquito-report.html in the current folder (- writes the
/// page to `out`). The stores are only read. A missing or empty store gives a page that says so; a
/// damaged one is described in the page and on `err`, never repaired. The page replaces FILE whole
/// (written to a new file of a random name beside it, then renamed), so a failed write leaves no half
/// page; a FILE that exists and is not a regular file is refused. `args` are the arguments after
/// "report".
///
/// Returns 0 when the page was written from readable stores, 1 when a store is damaged (the page is
/// still written), the page could not be written (with a message naming the file) or the data folder
/// does not exist (kNoDataFolderStatus), 2 for unknown options or bad values.
int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// The same on stdout and stderr.
int RunReportCommand(const std::vector<std::string>& args);

/// The usage text of the report command.
std::string ReportUsageText();

} // namespace App
