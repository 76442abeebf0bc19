#include "platform/platform.h"

#include "platform/linux_platform.h"

#include <atomic>
#include <cstdlib>

namespace vex::platform {

namespace {

std::atomic<Platform*> g_installed { nullptr };

} // namespace

Platform& current()
{
    if (Platform* installed = g_installed.load())
        return *installed;
    static LinuxPlatform builtIn;
    return builtIn;
}

void setCurrent(Platform* platform)
{
    g_installed.store(platform);
}

fs::path relocationRoot()
{
    const char* root = std::getenv("VEXCD_RACINE");
    if (root == nullptr || *root == '\0')
        return {};
    std::error_code ec;
    fs::path absolute = fs::absolute(root, ec);
    return ec ? fs::path(root) : absolute;
}

} // namespace vex::platform
