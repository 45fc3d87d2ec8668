/*
 * Checks, on plain strings and without touching the disk, how a folder and a file name become one
 * path, and that the shared folder can be set and read back.
 */
#include "files/SaveDataPathUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(SaveDataPathUtil, MakeFullPathJoinsWithOneSeparator) {
    // A second part starting with / replaces the folder, and an empty part gives the other one.
    // Nothing is normalised: a slash is added only if the folder does not end in one, so /data//
    // keeps both, and a backslash does not count.
    const struct {
        const char* folder;
        const char* relative;
        const char* expected;
    } cases[] = {
        {"/home/u/.local/share/mosquito", "save.json", "/home/u/.local/share/mosquito/save.json"},
        {"/home/u/.local/share/mosquito/", "save.json", "/home/u/.local/share/mosquito/save.json"},
        {"/data", "levels/3.json", "/data/levels/3.json"},
        {"/data", "/etc/absolute.json", "/etc/absolute.json"},
        {"/data/", "/", "/"},
        {"/data//", "x", "/data//x"},
        {"/data", "./x", "/data/./x"},
        {"data\\", "x", "data\\/x"},
        {"relative/folder", "x", "relative/folder/x"},
        {"/data", "", "/data"},
        {"", "x", "x"},
        {"/", "x", "/x"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.folder) + " + " + testCase.relative);
        EXPECT_EQ(Quelt::SaveDataPathUtil::MakeFullPath(testCase.folder, testCase.relative),
                  testCase.expected);
    }
}

TEST(SaveDataPathUtil, MakeFullPathUsesTheFolderTheHostSet) {
    // The folder is shared by the whole process, so it is put back at the end; a failed EXPECT
    // does not return early and still reaches that line.
    const std::string previous = Quelt::SaveDataPathUtil::GetFolderPath();
    Quelt::SaveDataPathUtil::SetFolderPath("/var/lib/mosquito");

    EXPECT_EQ(Quelt::SaveDataPathUtil::GetFolderPath(), "/var/lib/mosquito");
    EXPECT_EQ(Quelt::SaveDataPathUtil::MakeFullPath("save.json"), "/var/lib/mosquito/save.json");
    EXPECT_EQ(Quelt::SaveDataPathUtil::MakeFullPath("/tmp/abs.json"), "/tmp/abs.json");

    Quelt::SaveDataPathUtil::SetFolderPath(previous);
}

} // namespace
