// The Win32 implementation of the platform layer. The product's programs are 32-bit, so the
// registry, the system folder and Program Files are those a 32-bit program sees on 64-bit
// Windows, whether this code is built for 32 or 64 bits. When VEXCD_RACINE is set (tests),
// every system location lies under it as on Linux, and the registry under a key of its own.
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_registry.h"

namespace vex::platform {

class Win32Platform : public Platform {
public:
    Registry& registry() override;

    std::optional<fs::path> systemDirectory(int* errorCode = nullptr) override;
    fs::path programFilesDirectory() override;
    fs::path desktopDirectory() override;
    fs::path commonDesktopDirectory() override;
    fs::path defaultInstallDirectory() override;
    int windowsVersion() override;

    std::optional<FileAttributes> attributes(const fs::path& path) override;
    bool setArchiveOnly(const fs::path& path) override;
    std::optional<fs::path> resolveNoCase(const fs::path& path) override;
    // In win32_file_copy.cpp.
    std::error_code copyFile(const fs::path& from, const fs::path& to,
        const std::function<void()>& between = {}) override;
    fs::path programFolder() override;
    // In win32_file_append.cpp and win32_folder_rights.cpp.
    bool isLink(const fs::path& path) override;
    bool appendToFile(const fs::path& file, std::string_view bytes) override;
    bool createProtectedFolder(const fs::path& path) override;
    bool usersMayWrite(const fs::path& path) override;

    std::u16string decodeAnsi(std::string_view bytes) override;
    std::string encodeAnsi(std::u16string_view text) override;

    bool open(const std::string& fileOrUrl, const std::vector<std::string>& arguments = {},
        const fs::path& workingDirectory = {}) override;
    std::optional<int> runAndWait(const fs::path& program,
        const std::vector<std::string>& arguments = {}, const fs::path& workingDirectory = {},
        Attendance attendance = Attendance::Attended) override;
    bool isSuccessExitCode(int exitCode) override;
    bool runSystemCommands(const std::vector<SystemCommand>& commands) override;

    // In win32_machine_lock.cpp: a "Global\\" named mutex.
    std::unique_ptr<MachineLock> lockMachineWide(const std::string& name,
        std::chrono::milliseconds wait, const std::function<void()>& between = {}) override;

    void writeShellLink(const fs::path& linkFile, const ShellLink& link) override;

    // In win32_proxy.cpp.
    SystemProxyConfig currentUserProxyConfig() override;
    ProxyForUrl proxyForUrl(std::u16string_view url, const SystemProxyConfig& config) override;
    SystemProxyConfig machineProxyConfig() override;

private:
    Win32Registry registry_;
};

// One argument quoted for a Windows command line, so that CommandLineToArgvW and the C
// runtimes give it back unchanged.
std::wstring quoteArgument(std::wstring_view argument);

} // namespace vex::platform
