#include "platform/standard_output.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vex::platform {

bool hasStandardOutput()
{
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

bool writeStandardOutput(std::string_view utf8)
{
    if (!hasStandardOutput())
        return false;
    while (!utf8.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, utf8.data(), utf8.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        utf8.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace vex::platform
