// The contract tests of the platform layer are typed over a factory, so that another
// implementation of `Platform` runs the same tests by adding itself to PlatformImplementations.
#pragma once

#include "files.h"
#ifdef _WIN32
#include "platform/win32/win32_platform.h"
#else
#include "as_nobody.h"
#include "platform/linux/linux_platform.h"
#endif
#include "platform/platform.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vex::test {

#ifdef _WIN32
struct Win32PlatformFactory {
    static std::unique_ptr<platform::Platform> make()
    {
        return std::make_unique<platform::Win32Platform>();
    }
    // The registry is the system's, not a file of ours.
    static constexpr bool registryIsAFile = false;
    // One folder cannot hold two names that differ only by case.
    static constexpr bool fileNamesIgnoreCase = true;
};

using PlatformImplementations = ::testing::Types<Win32PlatformFactory>;
#else
struct LinuxPlatformFactory {
    static std::unique_ptr<platform::Platform> make()
    {
        return std::make_unique<platform::LinuxPlatform>();
    }
    static constexpr bool registryIsAFile = true;
    static constexpr bool fileNamesIgnoreCase = false;
};

using PlatformImplementations = ::testing::Types<LinuxPlatformFactory>;
#endif

#ifdef _WIN32
inline const std::string executableSuffix = ".exe";
#else
inline const std::string executableSuffix;
#endif

template <typename Factory> class PlatformContract : public ::testing::Test {
protected:
    platform::Platform& platform() { return *platform_; }
    // Another instance, as a second program would see the system.
    std::unique_ptr<platform::Platform> another() { return Factory::make(); }

private:
    std::unique_ptr<platform::Platform> platform_ = Factory::make();
};

// Starts `argv` (argv[0] is the program) without waiting; the process id, or -1.
int startProcess(const std::vector<std::string>& argv);
// Waits for a process started by startProcess: its exit status, 128 + N for signal N.
int waitProcess(int pid);
// Ends a process started by startProcess at once, as SIGKILL does; waitProcess then gives
// `killedStatus`.
void killProcess(int pid);
constexpr int killedStatus = 128 + 9;
// Runs `argv`, its standard output and error going to `outputFile`; the exit status. A program
// named without a folder is looked up on PATH (on Windows: a Linux tool, run through Wine).
int runCapturing(const std::vector<std::string>& argv, const std::string& outputFile);
std::string readFile(const std::string& path); // UTF-8
#ifdef _WIN32
// Nobody to run as on Windows: always nullopt.
std::optional<std::vector<std::string>> asNobody(const std::vector<std::string>& argv);
#endif
// True when no child of this process is left unwaited (a zombie); Windows has none.
bool noChildLeft();

// True when this is a Windows program that Wine runs.
bool runsUnderWine();

// The helper program of helper/platform_test_helper.cpp.
std::string helperProgram();

} // namespace vex::test
