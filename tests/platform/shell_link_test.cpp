#include "platform_contract.h"
#include "test_root.h"

#include <cstdint>
#include <fstream>

namespace vex::test {
namespace {

namespace fs = std::filesystem;
using platform::PlatformError;
using platform::ShellLink;

std::string utf8(std::u16string_view text)
{
    return platform::toUtf8(text).value();
}

// What lnkinfo, a reader we did not write, makes of the shortcut.
std::string lnkinfo(const fs::path& link)
{
    const fs::path output = root() / "lnkinfo.txt";
    EXPECT_EQ(runCapturing({ "lnkinfo", link.string() }, output.string()), 0)
        << readFile(output.string());
    return readFile(output.string());
}

// lnkinfo misreports the show command: it is read from the header.
std::uint32_t showCommandOf(const fs::path& link)
{
    const std::string bytes = readFile(link.string());
    if (bytes.size() < 0x40)
        return 0xFFFFFFFF;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value
            = (value << 8) | static_cast<unsigned char>(bytes[0x3C + static_cast<std::size_t>(i)]);
    return value;
}

std::string line(const std::string& label, const std::string& value)
{
    return label + value + "\n";
}

template <typename Factory> class ShellLinkContract : public PlatformContract<Factory> { };

TYPED_TEST_SUITE(ShellLinkContract, PlatformImplementations);

TYPED_TEST(ShellLinkContract, ShortcutsReadBackWithAnIndependentReader)
{
    const fs::path folder = makeFolder("opt/Chronalis Réseau");
    std::ofstream(folder / "Chronalis.exe") << "program";
    const ShellLink links[] = {
        { folder / "Chronalis.exe", folder, u"-base \"C:\\Données élèves\\\" /x",
            u"Chronalis Réseau 14.0", 1 },
        { folder / "Chronalis.exe", {}, {}, {}, 3 },
        { folder / "Missing.exe", root(), u"--only-arguments", {}, 7 },
        { folder / "Chronalis.exe", folder, {}, u"Désinstaller Chronalis", 5 },
    };
    int index = 0;
    for (const ShellLink& link : links) {
        SCOPED_TRACE(index);
        const fs::path file = root() / "Desktop" / ("Link " + std::to_string(index++) + ".lnk");
        this->platform().writeShellLink(file, link);

        const std::string info = lnkinfo(file);
        EXPECT_NE(info.find(line("\tLocal path\t\t\t: ", link.target.string())), std::string::npos)
            << info;
        const auto has = [&](const std::string& label, const std::string& value) {
            if (value.empty())
                EXPECT_EQ(info.find(label), std::string::npos) << info;
            else
                EXPECT_NE(info.find(line(label, value)), std::string::npos) << info;
        };
        has("\tWorking directory\t\t: ", link.workingDirectory.string());
        has("\tCommand line arguments\t\t: ", utf8(link.arguments));
        has("\tDescription\t\t\t: ", utf8(link.description));
        EXPECT_EQ(showCommandOf(file), static_cast<std::uint32_t>(link.showCommand));
    }
}

TYPED_TEST(ShellLinkContract, AnExistingShortcutIsReplacedWhole)
{
    const fs::path file = root() / "Desktop" / "Chronalis 14.0.lnk";
    this->platform().writeShellLink(file,
        { root() / "opt" / "a-rather-long-target-name" / "Program.exe", root() / "opt",
            u"--long --arguments", u"A long description that makes the first file larger", 7 });
    const fs::path target = root() / "opt" / "b.exe";
    this->platform().writeShellLink(file, { target, {}, {}, {}, 1 });

    const std::string info = lnkinfo(file);
    EXPECT_NE(info.find(line("\tLocal path\t\t\t: ", target.string())), std::string::npos) << info;
    EXPECT_EQ(info.find("Description"), std::string::npos) << info;
    EXPECT_EQ(showCommandOf(file), 1u);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u); // no temporary file left beside it
}

TYPED_TEST(ShellLinkContract, AShortcutThatCannotBeWrittenIsReported)
{
    const fs::path target = root() / "opt" / "x.exe";
    EXPECT_THROW(this->platform().writeShellLink(
                     root() / "No such folder" / "x.lnk", { target, {}, {}, {}, 1 }),
        PlatformError);
    const fs::path folderInTheWay = makeFolder("Desktop/Taken.lnk");
    EXPECT_THROW(
        this->platform().writeShellLink(folderInTheWay, { target, {}, {}, {}, 1 }), PlatformError);
    EXPECT_THROW(
        this->platform().writeShellLink(root() / "Desktop" / "Empty.lnk", {}), PlatformError);
}

} // namespace
} // namespace vex::test
