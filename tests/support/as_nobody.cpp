#include "as_nobody.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vex::test {

unsigned nobodyUid()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : 65534;
}

unsigned nobodyGid()
{
    const group* entry = ::getgrnam("nogroup");
    return entry != nullptr ? entry->gr_gid : 65534;
}

std::optional<std::string> runAsNobody(const std::function<std::string()>& work)
{
    if (::geteuid() != 0)
        return std::nullopt;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGid()) != 0
            || ::setuid(nobodyUid()) != 0)
            ::_exit(3);
        const std::string result = work();
        const char* next = result.data();
        for (std::size_t left = result.size(); left > 0;) {
            ssize_t written = ::write(pipeEnds[1], next, left);
            if (written <= 0)
                ::_exit(4);
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        // _exit: the child must not run the parent's exit handlers (nor its leak check).
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char block[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], block, sizeof block)) > 0;)
        output.append(block, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child run as nobody failed (status " << status << "): " << output;
        return std::nullopt;
    }
    return output;
}

std::optional<std::vector<std::string>> asNobody(const std::vector<std::string>& argv)
{
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        return std::nullopt;
    std::vector<std::string> wrapped
        = { "/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups" };
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

} // namespace vex::test
