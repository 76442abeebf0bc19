// Splitting of a Windows command line into arguments, by the rules Windows programs use
// (CommandLineToArgvW), so that a command runs without a shell.
#pragma once

#include "platform/platform.h"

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

// The commands that let `program` through the Windows firewall as `ruleName` on a Windows of
// major version `windowsVersion`: the current firewall's rule (from Vista, 6), replacing one of
// the same name for the same program so that a rule added at every start stays one rule; the
// older firewall's command on XP (5); none before. nullopt when either name holds a double
// quote or a control character, which would end the quoted part and change the command.
std::optional<std::vector<SystemCommand>> firewallRuleCommands(
    std::string_view program, std::string_view ruleName, int windowsVersion);

} // namespace vex::platform
