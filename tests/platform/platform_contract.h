// The contract tests of the platform layer are typed over a factory, so that another
// implementation of `Platform` runs the same tests by adding itself to PlatformImplementations.
#pragma once

#include "as_nobody.h"
#include "files.h"
#include "platform/linux/linux_platform.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vex::test {

struct LinuxPlatformFactory {
    static std::unique_ptr<platform::Platform> make()
    {
        return std::make_unique<platform::LinuxPlatform>();
    }
};

using PlatformImplementations = ::testing::Types<LinuxPlatformFactory>;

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
// Runs `argv`, its standard output and error going to `outputFile`; the exit status.
int runCapturing(const std::vector<std::string>& argv, const std::string& outputFile);

// The helper program of helper/platform_test_helper.cpp.
std::string helperProgram();

} // namespace vex::test
