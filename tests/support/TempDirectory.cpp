/*
 * Creates a uniquely named folder with mkdtemp, which replaces the X characters in place, and
 * deletes it through the error_code overload so the destructor does not throw.
 */
#include "support/TempDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace Testing {

TempDirectory::TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mosquito-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    path = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace Testing
