/*
 * Runs test work as the unprivileged user nobody, either in a forked child that gives up root
 * first or by putting setpriv in front of a command line; both give nullopt when the effective uid
 * is not 0.
 */
#include "as_nobody.h"

#include "forked_child.h"

#include <grp.h>
#include <pwd.h>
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
    return runInChild(
        [] {
            // Groups and gid go first, because once setuid drops root they can no longer be
            // changed.
            return ::setgroups(0, nullptr) == 0 && ::setgid(nobodyGid()) == 0
                && ::setuid(nobodyUid()) == 0;
        },
        work);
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
