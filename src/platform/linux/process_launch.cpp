/*
 * Finds programs along PATH and starts them directly with execve or posix_spawn, never through a
 * shell. spawnDetached forks twice so the program runs in a new session whose parent has already
 * exited, and learns of a failed exec through a close-on-exec pipe. spawnAndWait uses posix_spawn
 * file actions for the working directory and /dev/null, then waits and turns the status into a
 * shell-style code. Both pass the current environment.
 */
#include "platform/linux/process_launch.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vex::platform {

namespace fs = std::filesystem;

namespace {

bool isExecutableFile(const fs::path& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// These pointers point into argv's strings and stay valid only while argv lives unchanged. The
// trailing nullptr is the terminator that execve and posix_spawn require.
std::vector<char*> argvPointers(const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    for (const std::string& arg : argv)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Returns true only when all size bytes arrived. An end of file or a read error before then gives
// false; interrupted reads are retried.
bool readAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<fs::path> findProgram(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (!isExecutableFile(name))
            return std::nullopt;
        return fs::absolute(name);
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t end = dirs.find(':');
        const std::string_view dir = dirs.substr(0, end);
        // An empty PATH component stands for the current folder: "/usr/bin::/bin" tries /usr/bin,
        // then ., then /bin.
        const fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / name;
        if (isExecutableFile(candidate))
            return fs::absolute(candidate);
        if (end == std::string_view::npos)
            return std::nullopt;
        dirs.remove_prefix(end + 1);
    }
}

bool spawnDetached(const fs::path& program, const std::vector<std::string>& argv,
    const fs::path& workingDirectory, bool discardOutput)
{
    // Everything the children need is prepared before fork: only async-signal-safe calls
    // follow it.
    const std::vector<char*> args = argvPointers(argv);
    const std::string dir = workingDirectory.string();
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        errno = error;
        return false;
    }
    if (child == 0) {
        ::close(errorPipe[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        // The middle child exits at once, with 1 when the second fork failed. The waitpid below
        // therefore returns promptly, and the grandchild has no parent left to wait for it.
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        // The signal mask and the SIGPIPE disposition survive execve, so both are reset to the
        // defaults for the new program.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction defaults { };
        defaults.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &defaults, nullptr);
        if (discardOutput) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
                // When /dev/null itself lands on 0, 1 or 2, closing it would undo one of the dup2
                // results.
                if (null > 2)
                    ::close(null);
            }
        }
        if (dir.empty() || ::chdir(dir.c_str()) == 0)
            ::execve(program.c_str(), args.data(), environ);
        const int error = errno;
        // Reached when exec fails, or when chdir fails (with chdir's errno); the error number goes
        // up the pipe before exit 127.
        [[maybe_unused]] const ssize_t ignored = ::write(errorPipe[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(errorPipe[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // The pipe closes on a successful exec; an error number arrives when it failed.
    int error = 0;
    // This read can see end of file only after the parent has closed its own write end. It waits
    // until the grandchild has exec'd or exited.
    const bool failed = readAll(errorPipe[0], &error, sizeof error);
    ::close(errorPipe[0]);
    // A nonzero status from the middle child means the second fork failed; this is reported as
    // ECHILD.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        errno = ECHILD;
        return false;
    }
    if (failed) {
        errno = error;
        return false;
    }
    return true;
}

std::optional<int> spawnAndWait(const fs::path& program, const std::vector<std::string>& argv,
    const fs::path& workingDirectory, bool discardOutput)
{
    const std::vector<char*> args = argvPointers(argv);
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return std::nullopt;
    if (!workingDirectory.empty()
        && ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str()) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return std::nullopt;
    }
    if (discardOutput) {
        for (const int fd : { 0, 1, 2 }) {
            if (::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0) != 0) {
                ::posix_spawn_file_actions_destroy(&actions);
                return std::nullopt;
            }
        }
    }
    pid_t child = 0;
    const int error
        = ::posix_spawn(&child, program.c_str(), &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    int status = 0;
    // waitpid is retried only when a signal interrupted it.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    // A child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace vex::platform
