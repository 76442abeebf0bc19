// Started by the platform tests as a separate process, with the test's VEXCD_RACINE.
//   write <prefix> <count>     writes <prefix><i> = "<i>" one value at a time
//   write-forever <file>       rewrites a large value until killed, numbering each write in
//                              <file> before it starts
//   write-once                 creates the key, then writes the large value once
//   no-rights-probe            run as an unprivileged user: full access is refused, reads work
//   try-lock <name>            exits 0 when the machine-wide lock <name> is free, 3 when held
//   hold-lock <name>           takes the machine-wide lock <name>, says "held" on standard
//                              output, and keeps it until its standard input ends
//   write-link <file>          writes the shortcut that tests/windows/shell_link_writers_agree.sh
//                              compares between the Linux and the Windows writer
// On Windows, where the process tests cannot start shell scripts, copies of this program stand in
// for them and act by their own name:
//   "record args.exe" <file> <args>...   writes <args>, its standard output and its current
//                                        folder, one a line, to <file> (UTF-8)
//   "exit with.exe" <n>                  exits with status <n>
//   "killed.exe"                         ends itself as SIGKILL would
// Exit status 0 when everything went as expected; the reason on standard error otherwise.
#include "platform/platform.h"
#include "standard_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/win32/windows_api.h"

#include <filesystem>
#include <fstream>
#endif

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
    auto key = current().registry().openKey(concurrentKey, KeyAccess::Create);
    if (!key)
        return fail("cannot create the key");
    for (int i = 0; i < count; ++i)
        key->writeString(widen(prefix + std::to_string(i)), widen(std::to_string(i)));
    return 0;
}

// Value k of "Large": "<k>:" and a letter that follows k, 64 K times.
int writeForever(const char* progressFile)
{
    auto key = current().registry().openKey(concurrentKey, KeyAccess::Create);
    if (!key)
        return fail("cannot create the key");
    std::FILE* progress = std::fopen(progressFile, "a");
    if (progress == nullptr)
        return fail("cannot open the progress file");
    for (int k = 1;; ++k) {
        // Told before the write starts: a kill then leaves value k - 1 or value k.
        std::fprintf(progress, "%d\n", k);
        std::fflush(progress);
        key->writeString(u"Large",
            widen(std::to_string(k) + ':') + std::u16string(64 * 1024, char16_t(u'a' + k % 26)));
    }
}

int writeOnce()
{
    auto key = current().registry().openKey(concurrentKey, KeyAccess::Create);
    if (!key)
        return fail("cannot create the key");
    key->writeString(u"Large", std::u16string(64 * 1024, u'x'));
    return 0;
}

int writeLink(const char* file)
{
    vex::platform::ShellLink link;
    link.target = fs::path(u8"C:\\Chronalis Réseau\\Chronalis.exe");
    link.workingDirectory = fs::path(u8"C:\\Chronalis Réseau");
    link.arguments = u"-base \"C:\\Données élèves\\\" /x";
    link.description = u"Chronalis Réseau 14.0";
    link.showCommand = 7;
    current().writeShellLink(
        fs::path(std::u8string(file, file + std::char_traits<char>::length(file))), link);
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

int tryLock(const std::string& name)
{
    try {
        return current().lockMachineWide(name, std::chrono::milliseconds(0)) ? 0 : 3;
    } catch (const PlatformError& error) {
        return fail(error.what());
    }
}

int holdLock(const std::string& name)
{
    try {
        const auto lock = current().lockMachineWide(name, std::chrono::milliseconds(0));
        if (!lock)
            return fail("the lock is held already");
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        while (std::getchar() != EOF) { }
        return 0;
    } catch (const PlatformError& error) {
        return fail(error.what());
    }
}

#ifdef _WIN32
std::string utf8(const wchar_t* text)
{
    const std::u8string bytes = std::filesystem::path(text).u8string();
    return std::string(bytes.begin(), bytes.end());
}

// Acts as the script named like this copy of the program; -1 when it is the helper itself.
int actByName()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring name = std::filesystem::path(std::wstring(self, length)).stem().wstring();
    int status = -1;
    if (name == L"exit with" && argc == 2) {
        status = std::stoi(argv[1]);
    } else if (name == L"killed") {
        ::TerminateProcess(::GetCurrentProcess(), 128 + 9);
    } else if (name == L"record args" && argc >= 2) {
        std::string text;
        for (int i = 2; i < argc; ++i)
            text += utf8(argv[i]) + "\n";
        text += vex::test::describeStandardOutput() + "\n"
            + utf8(std::filesystem::current_path().c_str()) + "\n";
        const std::filesystem::path out(argv[1]);
        std::filesystem::path temporary = out;
        temporary += L".tmp";
        std::ofstream(temporary, std::ios::binary) << text;
        status = ::MoveFileExW(temporary.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
    }
    ::LocalFree(argv);
    return status;
}
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    if (const int status = actByName(); status >= 0)
        return status;
#endif
    const std::string_view mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "write" && argc == 4)
            return write(argv[2], std::atoi(argv[3]));
        if (mode == "write-forever" && argc == 3)
            return writeForever(argv[2]);
        if (mode == "write-once")
            return writeOnce();
        if (mode == "write-link" && argc == 3)
            return writeLink(argv[2]);
        if (mode == "no-rights-probe")
            return noRightsProbe();
        if (mode == "try-lock" && argc == 3)
            return tryLock(argv[2]);
        if (mode == "hold-lock" && argc == 3)
            return holdLock(argv[2]);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    return fail("unknown mode");
}
