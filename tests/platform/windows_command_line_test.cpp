#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace vex::test {
namespace {

using Args = std::vector<std::string>;

TEST(WindowsCommandLine, SplitsByTheWindowsRules)
{
    const struct {
        const char* line;
        Args args;
    } cases[] = {
        { "", {} },
        { "   \t ", {} },
        { "netsh firewall set allowedprogram \"C:\\Chronalis\\vexinstall.exe\" vexinstall ENABLE",
            { "netsh", "firewall", "set", "allowedprogram", "C:\\Chronalis\\vexinstall.exe",
                "vexinstall", "ENABLE" } },
        { "\"C:\\Program Files\\app.exe\" a  b\tc",
            { "C:\\Program Files\\app.exe", "a", "b", "c" } },
        { "  prog   x  ", { "prog", "x" } },
        // The program name keeps its backslashes and ends at its closing quote.
        { "\"C:\\dir\\\"next", { "C:\\dir\\", "next" } },
        { "\"unclosed program", { "unclosed program" } },
        { "p a\\\\\\b", { "p", "a\\\\\\b" } }, // backslashes not before a quote are plain
        { "p a\\\\\"b c\"", { "p", "a\\b c" } }, // 2n: n backslashes, the quote opens
        { "p a\\\\\\\"b", { "p", "a\\\"b" } }, // 2n+1: n backslashes, a literal quote
        { "p \\\"quoted\\\"", { "p", "\"quoted\"" } },
        { "p \"\" x", { "p", "", "x" } }, // an empty argument
        { "p \"a\"\"b\"", { "p", "a\"b" } }, // a doubled quote inside quotes
        { "p \"\"\"\"", { "p", "\"" } },
        // The doubled quote also ends the quoted part; a third one opens it again.
        { "p \"0 1\"\" 2", { "p", "0 1\"", "2" } },
        { "p \"0 1\"\"\" 2", { "p", "0 1\" 2" } },
        { "p \"a b\"c d", { "p", "a bc", "d" } },
        { "p \"open to the end", { "p", "open to the end" } },
        { "p ; & | > $HOME `x`", { "p", ";", "&", "|", ">", "$HOME", "`x`" } },
        { "p \"é à\" ü", { "p", "é à", "ü" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::splitWindowsCommandLine(c.line), c.args) << c.line;
}

TEST(WindowsCommandLine, FirewallRuleGuardsItsQuotedPath)
{
    EXPECT_EQ(platform::firewallRuleCommandLine("C:\\Chronalis\\vexinstall.exe", "vexinstall"),
        "cmd /C netsh firewall set allowedprogram \"C:\\Chronalis\\vexinstall.exe\" vexinstall");
    // A quote or a control character would end the quoted path and hand the rest of the line
    // to the command interpreter.
    for (const char* program : { "C:\\a\" & del x & \"", "C:\\a\r\nb", "C:\\a\tb" })
        EXPECT_EQ(platform::firewallRuleCommandLine(program, "vexinstall"), std::nullopt)
            << program;
    EXPECT_EQ(platform::firewallRuleCommandLine("C:\\a.exe", "x\" y"), std::nullopt);
}

} // namespace
} // namespace vex::test
