// An installation folder as `client` finds it on the server, inside the test's root.
#pragma once

#include "common/folder_walk.h"
#include "files.h"
#include "test_environment.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace vex::test {

namespace fs = std::filesystem;

// A fresh installation folder; `descriptor` is the first line of "_logver.lic" (no file when
// nullopt).
inline fs::path installationFolder(const std::optional<std::string>& descriptor)
{
    fs::path folder = makeFolder("srv/Chronalis");
    if (descriptor)
        writeFile(folder / "_logver.lic", *descriptor);
    return folder;
}

// The folder as `client` holds it: with its trailing separator.
inline QString withSeparator(const fs::path& folder)
{
    return common::fromPath(folder) + QLatin1Char('/');
}

inline fs::path systemFolder()
{
    return root() / "usr/local/lib";
}

inline fs::path desktopFolder()
{
    return root() / "Desktop";
}

} // namespace vex::test
