// A destination that fills up, for tests of a full disk, made in a forked child so that nothing
// of it outlives the child.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace vex::test {

enum class DiskLimit {
    // `folder` becomes a fresh tmpfs of the given size, mounted in a mount namespace of the
    // child's own: needs the right to mount, which a container may not give.
    SmallFileSystem,
    // The child may write no file larger than the given size (RLIMIT_FSIZE, SIGXFSZ ignored):
    // works everywhere, for every folder.
    FileSizeLimit,
};

// The error a write past the limit gets.
std::error_code limitError(DiskLimit limit);

// Runs `work` in a child whose writes into `folder` stop at `bytes`; what `work` returned, or
// nullopt when this limit cannot be made here.
std::optional<std::string> runWithDiskLimit(DiskLimit limit, const std::filesystem::path& folder,
    std::size_t bytes, const std::function<std::string()>& work);

} // namespace vex::test
