#include "platform/win32/win32_platform.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

#include <thread>

namespace vex::platform {

using win32::wideFromUtf8;

namespace {

// A location under the relocation root, laid out as the Linux implementation lays it out.
fs::path relocated(const wchar_t* under)
{
    return relocationRoot() / fs::path(under).make_preferred();
}

// The system folder of this process's own bitness, where Windows keeps its tools.
fs::path systemFolder()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return fs::path(std::wstring(buffer, length));
}

std::optional<fs::path> knownFolder(REFKNOWNFOLDERID id)
{
    wchar_t* path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    std::optional<fs::path> folder;
    if (SUCCEEDED(result))
        folder = fs::path(path);
    ::CoTaskMemFree(path);
    return folder;
}

// COM for the calling thread, for as long as the object lives.
class ComScope {
public:
    ComScope()
        : initialised_(
            SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    { }
    ~ComScope()
    {
        if (initialised_)
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialised_;
};

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr)
        : handle_(handle)
    { }
    ~Handle()
    {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::wstring joinArguments(const std::vector<std::string>& arguments)
{
    std::wstring line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += L' ';
        line += quoteArgument(wideFromUtf8(argument));
    }
    return line;
}

} // namespace

std::wstring quoteArgument(std::wstring_view argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote, too.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

Platform& builtIn()
{
    static Win32Platform platform;
    return platform;
}

Registry& Win32Platform::registry()
{
    return registry_;
}

std::optional<fs::path> Win32Platform::systemDirectory(int* errorCode)
{
    if (!relocationRoot().empty()) {
        const fs::path folder = relocated(L"usr/local/lib");
        std::error_code ec;
        if (fs::is_directory(folder, ec))
            return folder;
        if (errorCode)
            *errorCode = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    // The 32-bit system folder (SysWOW64) on 64-bit Windows; on 32-bit Windows, where this
    // call fails, the system folder itself.
    wchar_t buffer[MAX_PATH];
    UINT length = ::GetSystemWow64DirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        if (errorCode)
            *errorCode = static_cast<int>(::GetLastError());
        return std::nullopt;
    }
    return fs::path(std::wstring(buffer, length));
}

fs::path Win32Platform::programFilesDirectory()
{
    if (!relocationRoot().empty())
        return relocated(L"opt/");
    // "Program Files (x86)" on 64-bit Windows, "Program Files" on 32-bit Windows.
    if (const auto folder = knownFolder(FOLDERID_ProgramFilesX86))
        return *folder / L"";
    return L"C:\\Program Files (x86)\\";
}

fs::path Win32Platform::desktopDirectory()
{
    if (!relocationRoot().empty())
        return relocated(L"Desktop");
    if (const auto folder = knownFolder(FOLDERID_Desktop))
        return *folder;
    return {};
}

fs::path Win32Platform::commonDesktopDirectory()
{
    if (!relocationRoot().empty())
        return relocated(L"Public/Desktop");
    if (const auto folder = knownFolder(FOLDERID_PublicDesktop))
        return *folder;
    return {};
}

fs::path Win32Platform::defaultInstallDirectory()
{
    if (!relocationRoot().empty())
        return relocated(L"srv/Chronalis");
    return L"C:\\Chronalis";
}

int Win32Platform::windowsVersion()
{
    // RtlGetVersion tells the truth; GetVersionEx answers 6.2 to a program without a manifest
    // that names the newer systems.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion = ntdll
        ? reinterpret_cast<RtlGetVersionFunction>(
            reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
        : nullptr;
    OSVERSIONINFOW info {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (rtlGetVersion == nullptr || rtlGetVersion(&info) != 0)
        return 4;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? static_cast<int>(info.dwMajorVersion) : 4;
}

std::optional<FileAttributes> Win32Platform::attributes(const fs::path& path)
{
    const DWORD bits = ::GetFileAttributesW(path.c_str());
    if (bits == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    FileAttributes attributes;
    attributes.readOnly = (bits & FILE_ATTRIBUTE_READONLY) != 0;
    attributes.directory = (bits & FILE_ATTRIBUTE_DIRECTORY) != 0;
    attributes.hidden = (bits & FILE_ATTRIBUTE_HIDDEN) != 0;
    attributes.archive = (bits & FILE_ATTRIBUTE_ARCHIVE) != 0;
    return attributes;
}

bool Win32Platform::setArchiveOnly(const fs::path& path)
{
    return ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE) != 0;
}

std::optional<fs::path> Win32Platform::resolveNoCase(const fs::path& path)
{
    // The file system compares names without regard to case; what it finds is spelt as stored.
    fs::path resolved = path.root_path();
    for (const fs::path& component : path.relative_path()) {
        const std::wstring name = component.wstring();
        if (name.empty() || name == L"." || name == L"..") {
            resolved /= component;
            continue;
        }
        if (name.find_first_of(L"*?") != std::wstring::npos)
            return std::nullopt; // a pattern for FindFirstFile, never a name
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileExW((resolved / component).c_str(), FindExInfoBasic,
            &found, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE)
            return std::nullopt;
        ::FindClose(search);
        resolved /= found.cFileName;
    }
    return resolved;
}

fs::path Win32Platform::programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length
            = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return fs::current_path();
        if (length < path.size())
            return fs::path(path.substr(0, length)).parent_path();
        path.resize(path.size() * 2);
    }
}

std::u16string Win32Platform::decodeAnsi(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const int size = ::MultiByteToWideChar(
        CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(
        CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return win32::utf16(text);
}

std::string Win32Platform::encodeAnsi(std::u16string_view text)
{
    if (text.empty())
        return {};
    const std::wstring wideText = win32::wide(text);
    // Characters the code page lacks become its default character, as Windows writes them.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wideText.data(),
        static_cast<int>(wideText.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wideText.data(), static_cast<int>(wideText.size()),
        bytes.data(), size, nullptr, nullptr);
    return bytes;
}

bool Win32Platform::open(const std::string& fileOrUrl, const std::vector<std::string>& arguments,
    const fs::path& workingDirectory)
{
    if (fileOrUrl.empty())
        return false;
    const ComScope com;
    const std::wstring file = wideFromUtf8(fileOrUrl);
    const std::wstring parameters = joinArguments(arguments);
    const std::wstring folder = workingDirectory.wstring();
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) != FALSE;
}

std::optional<int> Win32Platform::runAndWait(const fs::path& program,
    const std::vector<std::string>& arguments, const fs::path& workingDirectory,
    Attendance attendance)
{
    // Through the shell's "open", as Explorer starts a program: a program whose manifest asks
    // for administrator rights gets the elevation prompt, where CreateProcess would fail with
    // ERROR_ELEVATION_REQUIRED. The class "exefile" keeps the shell from handing a document to
    // its viewer: what is not a program fails to start. Standard handles are not passed on:
    // the shell gives a child the console of its parent, if any.
    const ComScope com;
    const std::wstring file = program.wstring();
    const std::wstring parameters = joinArguments(arguments);
    const std::wstring folder = workingDirectory.wstring();
    if (!folder.empty() && ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof(info);
    info.fMask
        = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC | SEE_MASK_CLASSNAME;
    // A package copied from a browser's download carries the mark of the web: the shell would
    // ask whether to run it, and an unattended run would wait for ever. Its signature has been
    // checked by then.
    if (attendance == Attendance::Unattended)
        info.fMask |= SEE_MASK_NOZONECHECKS;
    info.lpVerb = L"open";
    info.lpClass = L"exefile";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info) || info.hProcess == nullptr)
        return std::nullopt;
    const Handle processHandle(info.hProcess);
    ::WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    if (!::GetExitCodeProcess(info.hProcess, &code))
        return std::nullopt;
    return static_cast<int>(code);
}

bool Win32Platform::isSuccessExitCode(int exitCode)
{
    // 3010 and 1641: done, and the system must restart (one has been started for 1641).
    return exitCode == 0 || exitCode == ERROR_SUCCESS_REBOOT_REQUIRED
        || exitCode == ERROR_SUCCESS_REBOOT_INITIATED;
}

bool Win32Platform::runSystemCommands(const std::vector<SystemCommand>& commands)
{
    // System32 itself, as the system's own tools are found there, never the program's folder
    // or the current one, which the search for a bare name would try first.
    const fs::path folder = relocationRoot().empty() ? systemFolder() : relocated(L"usr/bin");
    if (folder.empty() || commands.empty())
        return false;
    struct Start {
        std::wstring application;
        std::wstring line;
    };
    std::vector<Start> starts;
    for (const SystemCommand& command : commands) {
        const std::wstring name = wideFromUtf8(command.program);
        if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos)
            return false;
        const fs::path program = folder / name;
        const DWORD bits = ::GetFileAttributesW(program.c_str());
        if (bits == INVALID_FILE_ATTRIBUTES || (bits & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return false;
        starts.push_back({ program.wstring(),
            quoteArgument(program.wstring()) + L' ' + wideFromUtf8(command.arguments) });
    }
    std::thread([starts = std::move(starts), folder] {
        for (Start start : starts) {
            STARTUPINFOW startup {};
            startup.cb = sizeof(startup);
            startup.dwFlags = STARTF_USESHOWWINDOW;
            startup.wShowWindow = SW_HIDE;
            PROCESS_INFORMATION process {};
            if (!::CreateProcessW(start.application.c_str(), start.line.data(), nullptr, nullptr,
                    FALSE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, folder.c_str(),
                    &startup, &process))
                return;
            ::CloseHandle(process.hThread);
            const Handle processHandle(process.hProcess);
            // The next command must not overtake this one; one that hangs ends the sequence.
            if (::WaitForSingleObject(process.hProcess, 120'000) != WAIT_OBJECT_0)
                return;
        }
    }).detach();
    return true;
}

} // namespace vex::platform
