/*
 * Process helpers for the platform tests, with one POSIX and one Windows body behind the same
 * functions: start a program, wait for its status, kill it, run it with its output captured to a
 * file, and find the helper program. On POSIX the id from posix_spawnp is waited on directly. On
 * Windows, startProcess keeps each process handle in g_processes under its id, and waitProcess and
 * killProcess find it there, so they act only on processes started through startProcess. Under
 * Wine, a captured program given without any path separator runs as a Linux tool through /bin/sh,
 * and its status is read back from a file.
 */
#include "platform_contract.h"

#ifdef _WIN32
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace vex::test {

// The bytes go through u8string, so the path is read as UTF-8 rather than in the local code page,
// then handed to the path overload of readFile.
std::string readFile(const std::string& path)
{
    return readFile(std::filesystem::path(std::u8string(path.begin(), path.end())));
}

#ifndef _WIN32

namespace {

// posix_spawnp takes a null-terminated char* array, hence the const_cast. It searches PATH for a
// name without a slash and passes on this process's environment. The result is -1 when the spawn
// fails.
int spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

} // namespace

int startProcess(const std::vector<std::string>& argv)
{
    return spawn(argv, nullptr);
}

int waitProcess(int pid)
{
    int status = 0;
    // Retries when a signal interrupts the wait; any other error gives -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A death by signal is reported shell-style as 128 plus the signal number, so SIGKILL (9)
    // gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int runCapturing(const std::vector<std::string>& argv, const std::string& outputFile)
{
    // The child's stdout opens the file truncated and stderr is then duplicated from it, so both
    // streams land in one file in the order they were written.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(
        &actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int pid = spawn(argv, &actions);
    ::posix_spawn_file_actions_destroy(&actions);
    // The file actions are destroyed whether or not the spawn worked; a failed spawn gives -1
    // without waiting.
    return pid < 0 ? -1 : waitProcess(pid);
}

void killProcess(int pid)
{
    ::kill(pid, SIGKILL);
}

bool runsUnderWine()
{
    return false;
}

bool noChildLeft()
{
    int status = 0;
    // waitpid(-1, WNOHANG) fails with ECHILD only when this process has no child at all, whether
    // running or not yet reaped.
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

std::string helperProgram()
{
    return VEX_PLATFORM_TEST_HELPER;
}

#else

namespace {

using platform::quoteArgument;
using platform::win32::wideFromUtf8;

// Open process handles keyed by process id. startProcess fills this map and waitProcess removes
// entries from it; a handle is closed only when it is waited on.
std::map<int, HANDLE> g_processes;

// Each argument is quoted by quoteArgument, and the arguments are joined by single spaces into one
// Windows command line.
std::wstring commandLine(const std::vector<std::string>& argv)
{
    std::wstring line;
    for (const std::string& argument : argv) {
        if (!line.empty())
            line += L' ';
        line += quoteArgument(wideFromUtf8(argument));
    }
    return line;
}

// Starts `argv[0]` with its standard output and error going to `output` (inheritable), or
// inherited when null; the process handle, or null.
HANDLE start(const std::vector<std::string>& argv, HANDLE output)
{
    // CreateProcessW may write into its command-line buffer, so a modifiable wstring is passed
    // through data().
    std::wstring line = commandLine(argv);
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    // With an output handle, stdout and stderr both go to it, and handle inheritance is turned on
    // only in that case.
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(wideFromUtf8(argv[0]).c_str(), line.data(), nullptr, nullptr,
            output != nullptr, CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process))
        return nullptr;
    ::CloseHandle(process.hThread);
    // The thread handle is not needed and is closed at once; the caller owns the process handle.
    return process.hProcess;
}

// Blocks until the process ends, then returns its exit code and closes the handle, so each handle
// can be waited on only once.
int waitHandle(HANDLE process)
{
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<int>(code);
}

// The Linux name of a file, when Wine runs us; empty elsewhere.
std::string unixPath(const std::string& windowsPath)
{
    using Function = char*(CDECL*)(const wchar_t*);
    // wine_get_unix_file_name is looked up at run time; where kernel32 does not export it, the
    // result is empty.
    const auto toUnix = reinterpret_cast<Function>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr)
        return {};
    char* name = toUnix(wideFromUtf8(windowsPath).c_str());
    if (name == nullptr)
        return {};
    // The name is copied before it is freed on the process heap.
    std::string result = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

std::string shellQuoted(const std::string& text)
{
    // Wraps the text in single quotes for sh and turns each ' into '\'' (close the quote, an
    // escaped quote, reopen the quote), so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool isWindowsPath(const std::string& text)
{
    // True for the drive-letter form, as in C:\x or C:/x; such arguments are given their Linux
    // names.
    return text.size() > 2 && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

// A Linux tool, run by Wine's /bin/sh with its file arguments given their Linux names. Wine
// hands such a program no process to wait for: it writes its status to a file we wait for.
int runLinuxTool(const std::vector<std::string>& argv, const std::string& outputFile)
{
    // A status file left from an earlier run is removed first, so the wait below cannot read a
    // stale status.
    const std::string statusFile = outputFile + ".status";
    std::filesystem::remove(
        std::filesystem::path(std::u8string(statusFile.begin(), statusFile.end())));
    const std::string output = unixPath(outputFile);
    const std::string status = unixPath(statusFile);
    if (output.empty() || status.empty())
        return -1;
    std::string script = "PATH=/usr/local/bin:/usr/bin:/bin; export PATH;";
    for (const std::string& argument : argv)
        script += " " + shellQuoted(isWindowsPath(argument) ? unixPath(argument) : argument);
    // The status is written to a .tmp file and then renamed, so the poller never reads a
    // half-written number.
    script += " >" + shellQuoted(output) + " 2>&1; echo $? >" + shellQuoted(status + ".tmp")
        + "; mv " + shellQuoted(status + ".tmp") + " " + shellQuoted(status);
    std::wstring line = L"sh -c " + quoteArgument(wideFromUtf8(script));
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            &startup, &process))
        return -1;
    // Nothing is waited on here, so both handles are closed right away.
    if (process.hProcess)
        ::CloseHandle(process.hProcess);
    if (process.hThread)
        ::CloseHandle(process.hThread);
    // Polls every 20 ms for up to 60 s. An empty or missing file means the tool has not finished,
    // and running out of time gives -1.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = readFile(statusFile);
        if (!text.empty())
            return std::atoi(text.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

} // namespace

int startProcess(const std::vector<std::string>& argv)
{
    const HANDLE process = start(argv, nullptr);
    if (process == nullptr)
        return -1;
    const int id = static_cast<int>(::GetProcessId(process));
    // The id is the key under which waitProcess and killProcess find the handle later.
    g_processes[id] = process;
    return id;
}

int waitProcess(int pid)
{
    const auto found = g_processes.find(pid);
    if (found == g_processes.end())
        return -1;
    const HANDLE process = found->second;
    g_processes.erase(found);
    return waitHandle(process);
}

void killProcess(int pid)
{
    const auto found = g_processes.find(pid);
    if (found != g_processes.end())
        ::TerminateProcess(found->second, killedStatus);
}

int runCapturing(const std::vector<std::string>& argv, const std::string& outputFile)
{
    const std::string& program = argv.at(0);
    // A bare name with no separator is taken for a Linux tool. Where unixPath finds no Linux
    // names, this gives -1.
    if (program.find_first_of("\\/") == std::string::npos)
        return runLinuxTool(argv, outputFile);
    // The file handle is made inheritable so the child can write to it, and this process closes
    // its own copy once the child has started.
    SECURITY_ATTRIBUTES inherit { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    const HANDLE output = ::CreateFileW(wideFromUtf8(outputFile).c_str(), GENERIC_WRITE,
        FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return -1;
    const HANDLE process = start(argv, output);
    ::CloseHandle(output);
    return process ? waitHandle(process) : -1;
}

bool noChildLeft()
{
    // Always true in this version.
    return true;
}

bool runsUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // True only when ntdll exports wine_get_version.
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string helperProgram()
{
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path folder
        = std::filesystem::path(std::wstring(self, length)).parent_path();
    // The helper is looked for next to the running test executable, and its path is returned as
    // UTF-8 bytes.
    const std::u8string name = (folder / L"platform_test_helper.exe").u8string();
    return std::string(name.begin(), name.end());
}

std::optional<std::vector<std::string>> asNobody(const std::vector<std::string>&)
{
    // Running as another account is not offered here, so callers leave those checks out.
    return std::nullopt;
}

#endif

} // namespace vex::test
