// The one configurable platform of the tests: the real platform of the target for everything
// a test does not set. A test can give another Windows version, record the hidden command
// lines instead of running them, hand in the system's proxy settings or lookup, or another
// registry.
#pragma once

#include "platform/platform.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vex::test {

// Every Platform call is passed on to real_ unless the matching public field below has been set by
// the test.
class TestPlatform : public platform::Platform {
public:
    using Path = std::filesystem::path;
    // Set by the test; unset ones go to the real platform.
    std::optional<int> version;
    // When true, runSystemCommands runs nothing: it only appends one line per command to
    // hiddenLines and reports success.
    bool recordHiddenLines = false;
    std::vector<std::string> hiddenLines; // with recordHiddenLines
    // Appended before each call is passed on, so there is one entry per runAndWait even when the
    // real run fails.
    std::vector<platform::Attendance> attendances; // of every runAndWait
    // Each of these three hooks is used only when it is non-empty; an empty std::function falls
    // back to the real platform.
    std::function<platform::SystemProxyConfig()> userProxyConfig;
    std::function<platform::ProxyForUrl(std::u16string_view, const platform::SystemProxyConfig&)>
        proxyLookup;
    std::function<platform::SystemProxyConfig()> machineProxy;
    // Never deleted by this class; the test must keep the registry alive for as long as registry()
    // may be called.
    platform::Registry* registryOverride = nullptr;

    platform::Registry& registry() override
    {
        // With registryOverride null, the real platform's registry is returned, so tests that
        // leave it unset still touch the target's actual registry.
        return registryOverride ? *registryOverride : real_.registry();
    }
    std::optional<Path> systemDirectory(int* errorCode = nullptr) override
    {
        return real_.systemDirectory(errorCode);
    }
    Path programFilesDirectory() override { return real_.programFilesDirectory(); }
    Path desktopDirectory() override { return real_.desktopDirectory(); }
    Path commonDesktopDirectory() override { return real_.commonDesktopDirectory(); }
    Path defaultInstallDirectory() override { return real_.defaultInstallDirectory(); }
    int windowsVersion() override { return version ? *version : real_.windowsVersion(); }

    std::optional<platform::FileAttributes> attributes(const Path& path) override
    {
        return real_.attributes(path);
    }
    bool setArchiveOnly(const Path& path) override { return real_.setArchiveOnly(path); }
    std::optional<Path> resolveNoCase(const Path& path) override
    {
        return real_.resolveNoCase(path);
    }
    std::error_code copyFile(
        const Path& from, const Path& to, const std::function<void()>& between = {}) override
    {
        return real_.copyFile(from, to, between);
    }
    Path programFolder() override { return real_.programFolder(); }
    bool isLink(const Path& path) override { return real_.isLink(path); }
    bool appendToFile(const Path& file, std::string_view bytes) override
    {
        return real_.appendToFile(file, bytes);
    }
    bool createProtectedFolder(const Path& path) override
    {
        return real_.createProtectedFolder(path);
    }
    bool usersMayWrite(const Path& path) override { return real_.usersMayWrite(path); }
    std::u16string decodeAnsi(std::string_view bytes) override { return real_.decodeAnsi(bytes); }
    std::string encodeAnsi(std::u16string_view text) override { return real_.encodeAnsi(text); }

    bool open(const std::string& fileOrUrl, const std::vector<std::string>& arguments = {},
        const Path& workingDirectory = {}) override
    {
        return real_.open(fileOrUrl, arguments, workingDirectory);
    }
    // The attendance is recorded first, and the program is then really run and waited for.
    std::optional<int> runAndWait(const Path& program,
        const std::vector<std::string>& arguments = {}, const Path& workingDirectory = {},
        platform::Attendance attendance = platform::Attendance::Attended) override
    {
        attendances.push_back(attendance);
        return real_.runAndWait(program, arguments, workingDirectory, attendance);
    }
    bool isSuccessExitCode(int exitCode) override { return real_.isSuccessExitCode(exitCode); }
    bool runSystemCommands(const std::vector<platform::SystemCommand>& commands) override
    {
        if (!recordHiddenLines)
            return real_.runSystemCommands(commands);
        // Each line is the program and its arguments joined by a single space; for example,
        // program "cmd" with arguments "/c x" gives "cmd /c x".
        for (const platform::SystemCommand& command : commands)
            hiddenLines.push_back(command.program + ' ' + command.arguments);
        // Recording always reports success, so the caller continues as if every command had run.
        return true;
    }

    std::unique_ptr<platform::MachineLock> lockMachineWide(const std::string& name,
        std::chrono::milliseconds wait, const std::function<void()>& between = {}) override
    {
        return real_.lockMachineWide(name, wait, between);
    }

    void writeShellLink(const Path& linkFile, const platform::ShellLink& link) override
    {
        real_.writeShellLink(linkFile, link);
    }

    platform::SystemProxyConfig currentUserProxyConfig() override
    {
        // Whether the hook is used depends only on whether the std::function holds a target.
        return userProxyConfig ? userProxyConfig() : real_.currentUserProxyConfig();
    }
    platform::ProxyForUrl proxyForUrl(
        std::u16string_view url, const platform::SystemProxyConfig& config) override
    {
        // Receives the same url and config the caller passed, so a test can check what
        // configuration the lookup was given.
        return proxyLookup ? proxyLookup(url, config) : real_.proxyForUrl(url, config);
    }
    platform::SystemProxyConfig machineProxyConfig() override
    {
        // Without machineProxy set, the answer comes from the real platform.
        return machineProxy ? machineProxy() : real_.machineProxyConfig();
    }

private:
    // Bound once, when the object is constructed, to the reference that platform::builtIn()
    // returns; every call not overridden goes to it.
    platform::Platform& real_ = platform::builtIn();
};

} // namespace vex::test
