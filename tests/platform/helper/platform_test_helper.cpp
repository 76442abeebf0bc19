// Started by the platform tests as a separate process, with the test's VEXCD_RACINE.
//   write <prefix> <count>     writes <prefix><i> = "<i>" one value at a time
//   write-forever              rewrites a large value until killed
//   write-once                 creates the key, then writes the large value once
//   no-rights-probe            run as an unprivileged user: full access is refused, reads work
// Exit status 0 when everything went as expected; the reason on standard error otherwise.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace vex::platform;

constexpr std::u16string_view concurrentKey = u"SOFTWARE\\VEXCD\\Concurrent";

std::u16string widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

int fail(const char* why)
{
    std::fprintf(stderr, "platform_test_helper: %s\n", why);
    return 1;
}

int write(const std::string& prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        auto key = current().registry().openKey(concurrentKey, KeyAccess::Create);
        if (!key)
            return fail("cannot create the key");
        key->writeString(widen(prefix + std::to_string(i)), widen(std::to_string(i)));
    }
    return 0;
}

int writeForever()
{
    auto key = current().registry().openKey(concurrentKey, KeyAccess::Create);
    if (!key)
        return fail("cannot create the key");
    for (char16_t fill = u'a';; fill = fill == u'z' ? u'a' : static_cast<char16_t>(fill + 1))
        key->writeString(u"Large", std::u16string(64 * 1024, fill));
}

int writeOnce()
{
    auto key = current().registry().openKey(concurrentKey, KeyAccess::Create);
    if (!key)
        return fail("cannot create the key");
    key->writeString(u"Large", std::u16string(64 * 1024, u'x'));
    return 0;
}

int noRightsProbe()
{
    Registry& registry = current().registry();
    if (registry.openKey(u"SOFTWARE\\VEXCD\\CHR", KeyAccess::FullAccess))
        return fail("full access granted without rights");
    if (registry.openKey(u"SOFTWARE\\VEXCD\\Other", KeyAccess::Create))
        return fail("key created without rights");
    if (registry.deleteKey(u"SOFTWARE\\VEXCD\\CHR"))
        return fail("key deleted without rights");
    auto key = registry.openKey(u"SOFTWARE\\VEXCD\\CHR", KeyAccess::ReadOnly);
    if (!key)
        return fail("read-only open refused");
    if (key->readString(u"Emplacement") != u"/srv/Chronalis")
        return fail("value not read");
    try {
        key->writeString(u"Emplacement", u"changed");
        return fail("write through a read-only key");
    } catch (const PlatformError&) { }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "write" && argc == 4)
            return write(argv[2], std::atoi(argv[3]));
        if (mode == "write-forever")
            return writeForever();
        if (mode == "write-once")
            return writeOnce();
        if (mode == "no-rights-probe")
            return noRightsProbe();
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    return fail("unknown mode");
}
