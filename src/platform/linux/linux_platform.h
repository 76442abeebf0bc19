// The Linux implementation of the platform layer. Every system location lies under
// relocationRoot() when VEXCD_RACINE is set, read at each call.
#pragma once

#include "platform/linux/registry_store.h"
#include "platform/platform.h"

namespace vex::platform {

class LinuxPlatform : public Platform {
public:
    LinuxPlatform();

    // The file that holds HKEY_LOCAL_MACHINE.
    static fs::path registryStoreFile();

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
    std::error_code copyFile(const fs::path& from, const fs::path& to,
        const std::function<void()>& between = {}) override;
    fs::path programFolder() override;
    // In file_append.cpp and folder_rights.cpp.
    bool isLink(const fs::path& path) override;
    bool appendToFile(const fs::path& file, std::string_view bytes) override;
    bool createProtectedFolder(const fs::path& path) override;
    bool usersMayWrite(const fs::path& path) override;

    // Read: UTF-8 when valid, else Windows-1252 (files made on Windows); written as UTF-8.
    std::u16string decodeAnsi(std::string_view bytes) override;
    std::string encodeAnsi(std::u16string_view text) override;

    bool open(const std::string& fileOrUrl, const std::vector<std::string>& arguments = {},
        const fs::path& workingDirectory = {}) override;
    std::optional<int> runAndWait(const fs::path& program,
        const std::vector<std::string>& arguments = {}, const fs::path& workingDirectory = {},
        Attendance attendance = Attendance::Attended) override;
    bool isSuccessExitCode(int exitCode) override;
    bool runSystemCommands(const std::vector<SystemCommand>& commands) override;

    // In machine_lock.cpp: a flock on a file of the system's lock folder ("/run/lock").
    std::unique_ptr<MachineLock> lockMachineWide(const std::string& name,
        std::chrono::milliseconds wait, const std::function<void()>& between = {}) override;

    void writeShellLink(const fs::path& linkFile, const ShellLink& link) override;

    // In system_proxy_linux.cpp.
    SystemProxyConfig currentUserProxyConfig() override;
    ProxyForUrl proxyForUrl(std::u16string_view url, const SystemProxyConfig& config) override;
    SystemProxyConfig machineProxyConfig() override;

private:
    FileRegistry registry_;
};

} // namespace vex::platform
