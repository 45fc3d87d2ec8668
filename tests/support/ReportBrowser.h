#pragma once

#include <string>

namespace Testing {

/// The Chromium to draw report pages with: $MOSQUITO_CHROMIUM, else chromium on PATH; empty when none.
std::string FindChromium();

/// What the page wrote into its status element once drawn in headless Chromium; empty when the
/// browser gave no such element (the browser's stderr is then in `browserLog`). Pages may read the
/// files beside them (a page that frames a report at a phone's width).
std::string BrowserStatus(const std::string& chromium, const std::string& page, std::string& browserLog);

/// "key=value" out of the status text.
std::string StatusField(const std::string& status, const std::string& key);

/// Writes, beside `report` (a file name in the same folder `folder`), a page that shows it in a frame
/// `width` pixels wide and copies its status out once drawn; returns that page's path. Headless
/// Chromium's windows are at least 500 px wide, so a narrower view needs the frame.
std::string PhoneFrame(const std::string& folder, const std::string& report, int width);

} // namespace Testing
