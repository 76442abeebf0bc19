/*
 * Maps the suite's Windows-shaped platform calls onto Linux. Fixed machine-wide folders become
 * fixed paths passed through relocated(), so a non-empty relocationRoot() moves all of them under
 * it, while the user's desktop follows HOME and the XDG settings. Names are resolved without
 * regard to case through FolderNames, text moves between UTF-8 and Windows-1252, and programs
 * start through findProgram and the spawn helpers. builtIn() returns the single LinuxPlatform,
 * whose registry reads its store file from registryStoreFile().
 */
#include "platform/linux/linux_platform.h"

#include "platform/folder_names.h"
#include "platform/linux/file_copy.h"
#include "platform/linux/process_launch.h"
#include "platform/linux/shell_link_writer.h"
#include "platform/text_encoding.h"
#include "platform/windows_1252.h"
#include "platform/windows_command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace vex::platform {

namespace {

// `absolute` under the relocation root, when there is one.
fs::path relocated(const fs::path& absolute)
{
    const fs::path root = relocationRoot();
    // relative_path() drops the leading "/": with root "/tmp/r", "/var/lib/vexcd/HKLM.reg" becomes
    // "/tmp/r/var/lib/vexcd/HKLM.reg".
    return root.empty() ? absolute : root / absolute.relative_path();
}

fs::path homeDirectory()
{
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to "/", so paths built on it stay absolute.
    return home != nullptr && *home != '\0' ? fs::path(home) : fs::path("/");
}

// XDG_DESKTOP_DIR of user-dirs.dirs: a quoted absolute path or one starting with "$HOME/".
std::optional<fs::path> desktopFromUserDirs(const fs::path& home)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME is taken; a relative or empty one gives ~/.config.
    const fs::path config
        = configHome != nullptr && *configHome == '/' ? fs::path(configHome) : home / ".config";
    std::ifstream file(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        constexpr std::string_view key = "XDG_DESKTOP_DIR=\"";
        if (!line.starts_with(key))
            continue;
        // The value ends at the next double quote. A line without one is skipped, and so is a
        // value that is neither absolute nor under "$HOME/", such as "$HOME" alone; the search
        // then goes on to later lines.
        const std::size_t close = line.find('"', key.size());
        if (close == std::string::npos)
            continue;
        const std::string value = line.substr(key.size(), close - key.size());
        // "$HOME/Bureau" gives home / "Bureau"; the six characters of "$HOME/" are cut off.
        if (value.starts_with("$HOME/"))
            return home / value.substr(6);
        if (value.starts_with('/'))
            return fs::path(value);
    }
    return std::nullopt;
}

bool looksLikeUrl(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2
        || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool entryExists(const fs::path& path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as an existing entry.
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

Platform& builtIn()
{
    // A function-local static: one instance, built on first use.
    static LinuxPlatform platform;
    return platform;
}

LinuxPlatform::LinuxPlatform()
    : registry_(&LinuxPlatform::registryStoreFile)
{ }

fs::path LinuxPlatform::registryStoreFile()
{
    return relocated("/var/lib/vexcd/HKLM.reg");
}

Registry& LinuxPlatform::registry()
{
    return registry_;
}

std::optional<fs::path> LinuxPlatform::systemDirectory(int* errorCode)
{
    fs::path folder = relocated("/usr/local/lib");
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return folder;
    // errorCode is optional; ENOENT is reported when the folder is absent or not a directory.
    if (errorCode != nullptr)
        *errorCode = ENOENT;
    return std::nullopt;
}

fs::path LinuxPlatform::programFilesDirectory()
{
    // The trailing separator is part of the answer.
    return relocated("/opt/");
}

fs::path LinuxPlatform::desktopDirectory()
{
    // Under a relocation root the environment is ignored, so the user's real desktop is not
    // touched.
    if (!relocationRoot().empty())
        return relocated("/Desktop");
    const char* xdg = std::getenv("XDG_DESKTOP_DIR");
    if (xdg != nullptr && *xdg != '\0')
        return xdg;
    const fs::path home = homeDirectory();
    return desktopFromUserDirs(home).value_or(home / "Desktop");
}

fs::path LinuxPlatform::commonDesktopDirectory()
{
    // Linux desktops have no folder that every user sees; the suite keeps the one it writes
    // beside its other machine-wide state, where no user's own files are.
    if (!relocationRoot().empty())
        return relocated("/Public/Desktop");
    return "/var/lib/vexcd/Public/Desktop";
}

fs::path LinuxPlatform::defaultInstallDirectory()
{
    return relocated("/srv/Chronalis");
}

int LinuxPlatform::windowsVersion()
{
    return 4;
}

std::optional<FileAttributes> LinuxPlatform::attributes(const fs::path& path)
{
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // A path ending in a separator has no filename: for "/a/.b/" the name is taken from "/a/.b",
    // giving ".b".
    const fs::path named = path.has_filename() ? path : path.parent_path();
    const std::string name = named.filename().string();
    FileAttributes result;
    result.readOnly = (info.st_mode & S_IWUSR) == 0;
    result.directory = S_ISDIR(info.st_mode);
    // A dot name of more than one character other than ".." counts as hidden; "." is excluded by
    // the size test.
    result.hidden = name.size() > 1 && name.front() == '.' && name != "..";
    // Linux has no archive bit; it always reads as set.
    result.archive = true;
    return result;
}

bool LinuxPlatform::setArchiveOnly(const fs::path& path)
{
    // A leading dot is part of the name: only the read-only part can be undone.
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    // Every mode bit is kept and only owner write is added, which clears the read-only attribute
    // that attributes() reports.
    return ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

std::optional<fs::path> LinuxPlatform::resolveNoCase(const fs::path& path)
{
    if (path.empty())
        return std::nullopt;
    // Each component is tried as spelled first, and a folder is listed only when that fails. For
    // "/Opt/chronalis" with "/opt/Chronalis" on disk, "/" is listed to find "opt", then "/opt" is
    // listed to find "Chronalis".
    fs::path result = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        // An empty component comes from a trailing separator.
        if (part.empty())
            continue;
        const fs::path exact = result / part;
        // "." and ".." are kept as they are, since no listing contains them.
        if (part == "." || part == ".." || entryExists(exact)) {
            result = exact;
            continue;
        }
        const std::optional<std::string> match = FolderNames(result).find(part.string());
        if (!match)
            return std::nullopt;
        result /= *match;
    }
    // The final check covers paths with no components to match, such as the root alone.
    if (!entryExists(result))
        return std::nullopt;
    if (!path.has_filename() && path.has_relative_path())
        result /= ""; // keeps the trailing separator it was asked with
    return result;
}

std::error_code LinuxPlatform::copyFile(
    const fs::path& from, const fs::path& to, const std::function<void()>& between)
{
    return copyFileChunked(from, to, between);
}

fs::path LinuxPlatform::programFolder()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the current folder stands in for the program's folder.
    return ec ? fs::current_path(ec) : program.parent_path();
}

std::u16string LinuxPlatform::decodeAnsi(std::string_view bytes)
{
    // Text that is not valid UTF-8 is taken as Windows-1252, which gives every byte a character.
    std::optional<std::u16string> text = fromUtf8(bytes);
    if (!text)
        return decodeWindows1252(bytes);
    if (!text->empty() && text->front() == u'\uFEFF')
        text->erase(0, 1); // a byte-order mark is no character of the text
    return *text;
}

std::string LinuxPlatform::encodeAnsi(std::u16string_view text)
{
    if (std::optional<std::string> bytes = toUtf8(text))
        return *bytes;
    // A lone surrogate has no UTF-8 form: it becomes the replacement character.
    std::u16string repaired(text);
    // A high surrogate followed by a low one is a valid pair and is skipped whole; any other
    // surrogate is replaced.
    for (std::size_t i = 0; i < repaired.size(); ++i) {
        const char16_t unit = repaired[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < repaired.size() && repaired[i + 1] >= 0xDC00
            && repaired[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            repaired[i] = u'\uFFFD';
    }
    // After the repair the conversion is not expected to fail; an empty string answers if it does.
    return toUtf8(repaired).value_or(std::string());
}

bool LinuxPlatform::open(const std::string& fileOrUrl, const std::vector<std::string>& arguments,
    const fs::path& workingDirectory)
{
    if (fileOrUrl.empty())
        return false;
    struct stat info { };
    const bool exists = ::stat(fileOrUrl.c_str(), &info) == 0;
    if (exists && S_ISREG(info.st_mode)) {
        // A bare name is passed as "./name", so it refers to the file that stat just found in the
        // current folder.
        if (const auto program = findProgram(
                fileOrUrl.find('/') == std::string::npos ? "./" + fileOrUrl : fileOrUrl)) {
            std::vector<std::string> argv { program->string() };
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            return spawnDetached(*program, argv, workingDirectory, false);
        }
    }
    // A missing path that does not look like an address has nothing to open.
    if (!exists && !looksLikeUrl(fileOrUrl))
        return false;
    // A document, a folder or an address: its handler opens it; arguments are for programs.
    const auto opener = findProgram("xdg-open");
    if (!opener)
        return false;
    // The existing path is made absolute because it was found relative to this process's folder,
    // while the opener runs in workingDirectory.
    const std::string target = exists ? fs::absolute(fileOrUrl).string() : fileOrUrl;
    return spawnDetached(*opener, { opener->string(), target }, workingDirectory, false);
}

std::optional<int> LinuxPlatform::runAndWait(const fs::path& program,
    const std::vector<std::string>& arguments, const fs::path& workingDirectory,
    Attendance /*attendance*/)
{
    // Nothing here asks a person before a program starts.
    const auto found = findProgram(program.string());
    if (!found)
        return std::nullopt;
    // argv[0] is the program as it was asked for, while the file started is the one findProgram
    // found.
    std::vector<std::string> argv { program.string() };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return spawnAndWait(*found, argv, workingDirectory);
}

bool LinuxPlatform::isSuccessExitCode(int exitCode)
{
    // Windows also counts 3010 and 1641 (success, restart needed); a Linux exit status keeps
    // only 8 bits, so no program can report them here.
    return exitCode == 0;
}

bool LinuxPlatform::runSystemCommands(const std::vector<SystemCommand>& commands)
{
    const fs::path folder
        = (relocationRoot().empty() ? fs::path("/") : relocationRoot()) / "usr/bin";
    // An empty list counts as failure.
    if (commands.empty())
        return false;
    std::vector<std::vector<std::string>> argvs;
    for (const SystemCommand& command : commands) {
        // Only bare names are accepted, all looked up in usr/bin under the relocation root, or
        // under "/" when there is none. A name with a slash or one not found refuses the whole
        // list before anything runs.
        if (command.program.empty() || command.program.find('/') != std::string::npos)
            return false;
        const fs::path program = folder / command.program;
        if (!findProgram(program.string()))
            return false;
        // The arguments as the Windows program would split its command line.
        std::vector<std::string> argv = splitWindowsCommandLine("x " + command.arguments);
        argv.front() = program.string();
        argvs.push_back(std::move(argv));
    }
    // The commands run in order on a detached thread, in the folder, and true is returned before
    // any has finished. The first command for which spawnAndWait gives no result ends the
    // sequence.
    std::thread([argvs = std::move(argvs), folder] {
        for (const std::vector<std::string>& argv : argvs) {
            if (!spawnAndWait(argv.front(), argv, folder, true))
                return;
        }
    }).detach();
    return true;
}

void LinuxPlatform::writeShellLink(const fs::path& linkFile, const ShellLink& link)
{
    writeShellLinkFile(linkFile, link);
}

} // namespace vex::platform
