// The firewall rule the download centre adds for itself at every start.
#include "test_platform.h"
#include "vexinstall/package_installation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Another Windows version, and the hidden command lines instead of running them.
class RecordingPlatform final : public vex::test::TestPlatform {
public:
    explicit RecordingPlatform(int windowsVersion)
    {
        version = windowsVersion;
        recordHiddenLines = true;
    }
    const std::vector<std::string>& commandLines = hiddenLines;
};

TEST(Firewall, RuleForTheProgramFromWindowsXpOn)
{
    RecordingPlatform xp(5);
    vex::vexinstall::AutoriserPareFeu(xp, u"/srv/Chronalis/"_s);
    ASSERT_EQ(xp.commandLines.size(), 1u);
    EXPECT_EQ(xp.commandLines[0],
        "netsh.exe firewall set allowedprogram \"/srv/Chronalis/vexinstall.exe\" vexinstall");

    // The current firewall: the program's rule replaced, by the system's own netsh.
    RecordingPlatform ten(10);
    vex::vexinstall::AutoriserPareFeu(ten, u"/srv/Chronalis/"_s);
    EXPECT_EQ(ten.commandLines,
        (std::vector<std::string> { "netsh.exe advfirewall firewall delete rule "
                                    "name=\"vexinstall\" program=\"/srv/Chronalis/vexinstall.exe\"",
            "netsh.exe advfirewall firewall add rule name=\"vexinstall\" dir=in action=allow "
            "program=\"/srv/Chronalis/vexinstall.exe\" enable=yes" }));

    // The quote guard: such a folder gets no rule rather than a line that runs more.
    RecordingPlatform seven(6);
    vex::vexinstall::AutoriserPareFeu(seven, u"/srv/a\" & del x & \"/"_s);
    EXPECT_TRUE(seven.commandLines.empty());

    RecordingPlatform windows9x(4);
    vex::vexinstall::AutoriserPareFeu(windows9x, u"/srv/Chronalis/"_s);
    EXPECT_TRUE(windows9x.commandLines.empty());
}

} // namespace
