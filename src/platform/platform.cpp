#include "platform/platform.h"

#include "platform/windows_command_line.h"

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
    return builtIn();
}

void setCurrent(Platform* platform)
{
    g_installed.store(platform);
}

std::optional<std::uint32_t> RegistryKey::readDword(std::u16string_view) const
{
    return std::nullopt;
}

void RegistryKey::writeDword(std::u16string_view, std::uint32_t)
{
    throw PlatformError("This registry key holds text values only.");
}

bool Platform::allowThroughFirewall(const std::string& program, const std::string& ruleName)
{
    const std::optional<std::vector<SystemCommand>> commands
        = firewallRuleCommands(program, ruleName, windowsVersion());
    return commands && !commands->empty() && runSystemCommands(*commands);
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
