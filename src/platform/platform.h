// The operating-system layer of the suite. Plain C++ without Qt, so that a Win32
// implementation can be compiled beside the Linux one (src/platform/linux). Everything the
// programs ask of the system goes through `Platform`; widget-free classes take a `Platform&` so
// that tests can hand them a configured one (tests/support/test_platform.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vex::platform {

namespace fs = std::filesystem;

// Raised for faults the caller must hear about: a corrupt registry store, a refused name,
// a shortcut that could not be written. `code()` is the system error number when there is one.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& what, int code = 0)
        : std::runtime_error(what)
        , code_(code)
    { }
    int code() const noexcept { return code_; }

private:
    int code_;
};

enum class KeyAccess {
    ReadOnly, // never creates; fails when the key is missing or the store unreadable
    FullAccess, // never creates; fails when the key is missing or the store is not writable
    Create, // full access, creating the key and its parents when missing
};

// One open key of HKEY_LOCAL_MACHINE. Names ignore case; values are strings (REG_SZ).
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // nullopt when the value is missing.
    virtual std::optional<std::u16string> readString(std::u16string_view valueName) const = 0;
    // Raises PlatformError when the key was opened read-only or the store cannot be written.
    virtual void writeString(std::u16string_view valueName, std::u16string_view value) = 0;
    // REG_DWORD values; nullopt when missing or of another type. A store that holds only
    // text has none and refuses to write them.
    virtual std::optional<std::uint32_t> readDword(std::u16string_view valueName) const;
    // Raises PlatformError as writeString does.
    virtual void writeDword(std::u16string_view valueName, std::uint32_t value);
    virtual bool deleteValue(std::u16string_view valueName) = 0;
    virtual std::vector<std::u16string> valueNames() const = 0;
    virtual std::vector<std::u16string> subKeyNames() const = 0;
};

// HKEY_LOCAL_MACHINE. Key paths are written as on Windows, "\\SOFTWARE\\VEXCD\\CHR" or
// "SOFTWARE\\VEXCD\\CHR" (leading and trailing backslashes ignored).
class Registry {
public:
    virtual ~Registry() = default;
    // nullptr when the key cannot be opened in that mode (missing, no rights). Raises
    // PlatformError on a corrupt store or a name that would escape the store.
    virtual std::unique_ptr<RegistryKey> openKey(std::u16string_view path, KeyAccess access) = 0;
    virtual bool keyExists(std::u16string_view path) = 0;
    // Deletes the key with its sub-keys and values; false when missing or not writable.
    virtual bool deleteKey(std::u16string_view path) = 0;
};

struct FileAttributes {
    bool readOnly = false;
    bool directory = false;
    bool hidden = false;
    bool archive = false;
};

// What a Windows shortcut (.lnk) holds.
struct ShellLink {
    fs::path target;
    fs::path workingDirectory;
    std::u16string arguments;
    std::u16string description;
    int showCommand = 1; // SW_SHOWNORMAL; 3 maximised, 7 minimised, 5 SW_SHOW
};

// Held by one process of the machine at a time, whatever its account or session; released
// when destroyed (and by the system when its process dies).
class MachineLock {
public:
    virtual ~MachineLock() = default;
};

// The system's Internet proxy settings for the current user, in the form Windows gives them.
// One of the system's own programs (its file name, "netsh.exe") and the rest of its Windows
// command line, written as the program documents it.
struct SystemCommand {
    std::string program;
    std::string arguments;
    bool operator==(const SystemCommand&) const = default;
};

struct SystemProxyConfig {
    bool autoDetect = false;
    std::u16string autoConfigUrl;
    // One "host:port", or "scheme=host:port" entries joined by ";"; credentials may follow
    // an entry after "@" ("host:port@user:password").
    std::u16string proxy;
    std::u16string proxyBypass;
};

// The proxy the system would use for one address.
struct ProxyForUrl {
    bool found = false; // false: go direct
    std::u16string proxy;
    std::u16string proxyBypass;
};

// Whether a person sits in front of the program.
enum class Attendance { Attended, Unattended };

class Platform {
public:
    virtual ~Platform() = default;

    virtual Registry& registry() = 0;

    // --- system locations ---
    // The system directory; nullopt (with the error number in `errorCode`) when unavailable.
    virtual std::optional<fs::path> systemDirectory(int* errorCode = nullptr) = 0;
    virtual fs::path programFilesDirectory() = 0; // "c:\\program files\\"
    virtual fs::path desktopDirectory() = 0; // the current user's
    // The desktop every user of the machine sees (what an unattended run, started as the
    // computer account, puts its shortcut on).
    virtual fs::path commonDesktopDirectory() = 0;
    virtual fs::path defaultInstallDirectory() = 0; // "C:\\Chronalis"
    // Major version of Windows on the NT platform, else 4.
    virtual int windowsVersion() = 0;

    // --- files ---
    virtual std::optional<FileAttributes> attributes(const fs::path& path) = 0;
    // Leaves only the archive attribute: the file becomes writable and visible.
    virtual bool setArchiveOnly(const fs::path& path) = 0;
    // The existing path whose names equal those of `path` without regard to case (an exact
    // match wins, see FolderNames); nullopt when none exists.
    virtual std::optional<fs::path> resolveNoCase(const fs::path& path) = 0;
    // Copies the regular file `from` to `to`, which is created or emptied first, keeping the
    // source's time stamps; the copy is left with only the archive attribute (writable, as
    // setArchiveOnly leaves it). `between` runs after each large
    // chunk, so that a window stays alive through a large file. A source that is not a regular
    // file, and a `to` that is the source itself or not a regular file, are refused and `to`
    // is left as it was; on failure a partial `to` is removed. A default error_code means
    // success.
    virtual std::error_code copyFile(
        const fs::path& from, const fs::path& to, const std::function<void()>& between = {})
        = 0;
    // The folder of the running program.
    virtual fs::path programFolder() = 0;
    // Whether `path` is itself a link to elsewhere: a symbolic link, or on Windows any
    // reparse point (a junction too). Never follows it.
    virtual bool isLink(const fs::path& path) = 0;
    // Appends `bytes` to `file` (created when missing) in one write of the system's own append
    // mode, so that programs sharing the file never mix their lines. False on failure.
    virtual bool appendToFile(const fs::path& file, std::string_view bytes) = 0;

    // --- folder rights ---
    // Creates the folder `path` (its parent exists) with the rights of "Program Files":
    // administrators and the system full control, users read and execute, nothing inherited
    // from the parent. False when it was not created (it exists, or the system refused).
    virtual bool createProtectedFolder(const fs::path& path) = 0;
    // Whether ordinary users may add or change files in the folder `path`.
    virtual bool usersMayWrite(const fs::path& path) = 0;

    // --- text ---
    // Bytes of the system's ANSI code page to text, and back.
    virtual std::u16string decodeAnsi(std::string_view bytes) = 0;
    virtual std::string encodeAnsi(std::u16string_view text) = 0;

    // --- processes ---
    // Shell "open": starts a program, or opens a document or URL with its handler, without
    // waiting. False when it cannot be started.
    virtual bool open(const std::string& fileOrUrl, const std::vector<std::string>& arguments = {},
        const fs::path& workingDirectory = {})
        = 0;
    // Starts a program and waits for it; nullopt when it cannot be started. On Windows it
    // goes through the shell as Explorer starts a program (a program asking for administrator
    // rights gets the elevation prompt), without our standard handles. Unattended, the shell
    // is told that no one is there: no prompt of its own (the security warning of a file from
    // the Internet) may wait for an answer.
    virtual std::optional<int> runAndWait(const fs::path& program,
        const std::vector<std::string>& arguments = {}, const fs::path& workingDirectory = {},
        Attendance attendance = Attendance::Attended)
        = 0;
    // Whether a program's exit code means success.
    virtual bool isSuccessExitCode(int exitCode) = 0;
    // Runs the system's own programs one after the other (each once the previous one has
    // ended), without a window and without waiting. Each is started by its full path in the
    // system's program folder (System32 on Windows, /usr/bin on Linux, R/usr/bin under
    // VEXCD_RACINE), never found by a search of the program's or the current folder, with that
    // folder as its working folder, inheriting no handle; its output goes nowhere. False when
    // one of them is not there.
    virtual bool runSystemCommands(const std::vector<SystemCommand>& commands) = 0;
    // Lets `program` (its full path, as the user sees it) through the Windows firewall as
    // `ruleName`, without waiting; false when the rule cannot be asked for (a name that would
    // change the command, a command that cannot start).
    virtual bool allowThroughFirewall(const std::string& program, const std::string& ruleName);

    // The lock `name` (letters, digits, "-" and "_") shared by every account of the machine;
    // nullptr when another process still holds it after `wait`. `between` runs while
    // waiting, so that a window stays alive. Raises PlatformError when it cannot be made.
    virtual std::unique_ptr<MachineLock> lockMachineWide(const std::string& name,
        std::chrono::milliseconds wait, const std::function<void()>& between = {})
        = 0;

    // --- shell links ---
    // Writes `linkFile` in the Shell Link binary format; raises PlatformError on failure.
    virtual void writeShellLink(const fs::path& linkFile, const ShellLink& link) = 0;

    // --- network ---
    virtual SystemProxyConfig currentUserProxyConfig() = 0;
    virtual ProxyForUrl proxyForUrl(std::u16string_view url, const SystemProxyConfig& config) = 0;
    // The machine's own proxy setting, for programs that run without a user's settings (a
    // service, a task of the computer account); empty when none is set.
    virtual SystemProxyConfig machineProxyConfig() = 0;
};

// The platform of this process: the implementation compiled for the target (builtIn(), defined
// by it) unless a test installs another.
Platform& current();
Platform& builtIn();
// Installs `platform` as the current one; nullptr restores the built-in one. For tests.
void setCurrent(Platform* platform);

// The root every system location is relocated under (`VEXCD_RACINE`), empty when unset.
fs::path relocationRoot();

} // namespace vex::platform
