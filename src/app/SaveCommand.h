#pragma once

#include <string>
#include <vector>

namespace App {

/// `mosquito save [--data-dir DIR]`: prints the stored records — "levelIndex", the hub's save record
/// and the CPI kit's record, the JSON ones pretty-printed. Returns the exit status.
int RunSaveCommand(const std::vector<std::string>& arguments);

/// The usage text of the save command.
std::string SaveUsageText();

} // namespace App
