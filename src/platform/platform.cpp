#include "platform/platform.h"

#ifdef _WIN32
#include "platform/win32/win32_platform.h"
#else
#include "platform/linux_platform.h"
#endif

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
#ifdef _WIN32
    static Win32Platform builtIn;
#else
    static LinuxPlatform builtIn;
#endif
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
