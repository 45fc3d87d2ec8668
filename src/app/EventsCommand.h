#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace App {

/// `mosquito events [--data-dir DIR] [--last N] [--json] [--user-properties | --attribution]`: prints
/// the events that the local analytics SDK stored in DIR/analytics.sqlite (DIR defaults to the game's
/// data folder), oldest first so that the newest is last: one line per event with its time (UTC),
/// session, name and parameters, or with --json one JSON object per line. --user-properties prints
/// the user-property changes of the same store instead, and --attribution the calls the attribution
/// SDK recorded in DIR/attribution.sqlite (kind and the fields it has). `args` are the arguments after
/// "events". The stores are only read.
///
/// Returns 0 on success (also when nothing is stored yet), 1 when the data folder does not exist
/// (kNoDataFolderStatus), the store is missing or unreadable or the output cannot be written, 2 for
/// unknown options or bad values (with a message on `err`).
int RunEventsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// The same on stdout and stderr.
int RunEventsCommand(const std::vector<std::string>& args);

/// The usage text of the events command.
std::string EventsUsageText();

} // namespace App
