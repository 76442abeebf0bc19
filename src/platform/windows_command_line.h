// Splitting of a Windows command line into arguments, by the rules Windows programs use
// (CommandLineToArgvW), so that a line such as the firewall's "netsh ..." runs without a shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::platform {

// The first argument (the program) ends at the next space or tab, or, when it starts with a
// quote, at the next quote; backslashes are plain characters in it. In the other arguments:
// spaces and tabs separate outside quotes; 2n backslashes before a quote give n backslashes
// and the quote opens or closes a quoted part; 2n+1 backslashes before a quote give n
// backslashes and a literal quote; other backslashes are plain; inside a quoted part, a
// doubled quote gives a literal quote and ends the quoted part. Leading spaces and tabs are
// skipped; an empty line gives no argument.
std::vector<std::string> splitWindowsCommandLine(std::string_view line);

// The hidden command line that lets `program` through the Windows firewall as `ruleName`;
// nullopt when either holds a double quote or a control character, which would end the quoted
// part and hand the rest of the line to the command interpreter.
std::optional<std::string> firewallRuleCommandLine(
    std::string_view program, std::string_view ruleName);

} // namespace vex::platform
