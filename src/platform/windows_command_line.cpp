/*
 * Splits a command line into arguments and builds the netsh commands for a firewall rule. The
 * splitter reads the program name by its own simpler rule, then loops over the rest with a quote
 * counter that persists across characters and runs of quotes. The firewall builder refuses names
 * that could break out of their quotes, then chooses the command form by the Windows major
 * version.
 */
#include "platform/windows_command_line.h"

namespace vex::platform {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::vector<std::string> splitWindowsCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    // A line of only blanks, or an empty line, gives no arguments at all, not even an empty
    // program name.
    if (i == line.size())
        return args;

    std::string program;
    if (line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        // An unterminated quote runs to the end of the line, because substr with npos takes the
        // rest. For example, "a b with no closing quote gives the program a b.
        program = line.substr(i + 1, close == std::string_view::npos ? close : close - i - 1);
        i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !isBlank(line[i]))
            program += line[i++];
    }
    args.push_back(std::move(program));

    std::string current;
    // inArgument is what lets an empty quoted part become an argument. Tracing x "": the run of
    // two quotes leaves quotes at 0 and current empty, but inArgument is true, so an empty
    // argument is pushed.
    bool inArgument = false;
    int quotes = 0; // 1 inside a quoted part
    while (true) {
        // Blanks are skipped only outside a quoted part; inside one, the next loop keeps them as
        // text.
        while (quotes == 0 && i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        while (i < line.size() && (quotes != 0 || !isBlank(line[i]))) {
            inArgument = true;
            if (line[i] == '\\') {
                std::size_t count = 0;
                while (i < line.size() && line[i] == '\\')
                    ++count, ++i;
                // Example: a\\\"b has three backslashes before the quote, so 3/2 = 1 backslash is
                // kept and the odd count adds a literal quote, giving a\"b.
                if (i < line.size() && line[i] == '"') {
                    current.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        current += '"';
                        ++i;
                    }
                } else {
                    current.append(count, '\\');
                }
                continue;
            }
            if (line[i] != '"') {
                current += line[i++];
                continue;
            }
            // A run of quotes: every third one, counting the one that opened the quoted part,
            // is a literal quote.
            ++quotes;
            ++i;
            while (i < line.size() && line[i] == '"') {
                // Tracing "a""b": the first quote sets quotes to 1, and a is copied. The doubled
                // quote raises quotes to 2 and then 3, which adds a literal quote and resets it to
                // 0. b is outside quotes, and the final quote opens a quoted part that the line
                // ends. The result is a"b.
                if (++quotes == 3) {
                    current += '"';
                    quotes = 0;
                }
                ++i;
            }
            // A run ending at 2 closed the quoted part: either a single quote inside one, or an
            // empty pair opened and closed from outside.
            if (quotes == 2)
                quotes = 0;
        }
        if (inArgument)
            args.push_back(std::move(current));
        current.clear();
        inArgument = false;
    }
    return args;
}

std::optional<std::vector<SystemCommand>> firewallRuleCommands(
    std::string_view program, std::string_view ruleName, int windowsVersion)
{
    for (const std::string_view part : { program, ruleName }) {
        for (const char c : part) {
            // Any double quote or byte below a space in either name refuses the whole request.
            if (c == '"' || static_cast<unsigned char>(c) < ' ')
                return std::nullopt;
        }
    }
    const std::string quotedProgram = "\"" + std::string(program) + "\"";
    const std::string quotedName = "\"" + std::string(ruleName) + "\"";
    // From major version 6, the delete command comes first, so the add that follows never meets an
    // existing rule of the same name for the program.
    if (windowsVersion >= 6) {
        return std::vector<SystemCommand> {
            { "netsh.exe",
                "advfirewall firewall delete rule name=" + quotedName
                    + " program=" + quotedProgram },
            { "netsh.exe",
                "advfirewall firewall add rule name=" + quotedName
                    + " dir=in action=allow program=" + quotedProgram + " enable=yes" },
        };
    }
    // On version 5, the older firewall takes the quoted program and then the rule name in one
    // command.
    if (windowsVersion == 5)
        return std::vector<SystemCommand> { { "netsh.exe",
            "firewall set allowedprogram " + quotedProgram + " " + std::string(ruleName) } };
    // Versions below 5 get an empty list rather than nullopt, so callers can tell "nothing to run"
    // apart from a refused name.
    return std::vector<SystemCommand> {};
}

} // namespace vex::platform
