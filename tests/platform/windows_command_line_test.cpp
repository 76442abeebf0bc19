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

std::vector<std::string> lines(const std::optional<std::vector<platform::SystemCommand>>& commands)
{
    std::vector<std::string> lines;
    for (const platform::SystemCommand& command :
        commands.value_or(std::vector<platform::SystemCommand> {}))
        lines.push_back(command.program + ' ' + command.arguments);
    return lines;
}

TEST(WindowsCommandLine, FirewallRuleByWindowsVersion)
{
    const char* program = "C:\\Program Files\\Chronalis\\vexinstall.exe";
    // The current firewall from Vista on: the rule replaced, so that a rule added at every
    // start stays one rule.
    for (const int version : { 6, 10 }) {
        EXPECT_EQ(lines(platform::firewallRuleCommands(program, "vexinstall", version)),
            (std::vector<std::string> {
                "netsh.exe advfirewall firewall delete rule name=\"vexinstall\" "
                "program=\"C:\\Program Files\\Chronalis\\vexinstall.exe\"",
                "netsh.exe advfirewall firewall add rule name=\"vexinstall\" dir=in action=allow "
                "program=\"C:\\Program Files\\Chronalis\\vexinstall.exe\" enable=yes" }))
            << version;
    }
    EXPECT_EQ(lines(platform::firewallRuleCommands(program, "vexinstall", 5)),
        std::vector<std::string> { "netsh.exe firewall set allowedprogram "
                                   "\"C:\\Program Files\\Chronalis\\vexinstall.exe\" vexinstall" });
    EXPECT_EQ(platform::firewallRuleCommands(program, "vexinstall", 4),
        std::vector<platform::SystemCommand> {});
}

TEST(WindowsCommandLine, FirewallRuleGuardsItsQuotedPath)
{
    // A quote or a control character would end the quoted path and change the command.
    for (const char* program : { "C:\\a\" & del x & \"", "C:\\a\r\nb", "C:\\a\tb" })
        EXPECT_EQ(platform::firewallRuleCommands(program, "vexinstall", 10), std::nullopt)
            << program;
    EXPECT_EQ(platform::firewallRuleCommands("C:\\a.exe", "x\" y", 10), std::nullopt);
}

} // namespace
} // namespace vex::test
