// Starting programs without a shell: detached (never waited for, never a zombie) or waited for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vex::platform {

// `name` itself when it holds a slash, else the first executable file of that name along
// PATH; nullopt when there is no executable file there.
std::optional<std::filesystem::path> findProgram(const std::string& name);

// Starts `program` with `argv` (argv[0] included) in its own session, through a double fork
// so that it is reaped by init. With `discardOutput`, standard input, output and error go to
// /dev/null. False, with errno set, when the program could not be executed.
bool spawnDetached(const std::filesystem::path& program, const std::vector<std::string>& argv,
    const std::filesystem::path& workingDirectory, bool discardOutput);

// Runs `program` and waits for it. The exit status; a child killed by signal N gives 128 + N,
// as shells report it. nullopt when it could not be started. With `discardOutput`, standard
// input, output and error go to /dev/null.
std::optional<int> spawnAndWait(const std::filesystem::path& program,
    const std::vector<std::string>& argv, const std::filesystem::path& workingDirectory,
    bool discardOutput = false);

} // namespace vex::platform
