// A file copy that keeps a window alive: the data is copied in large chunks inside the kernel
// where it can, and `between` runs after each chunk, so a caller can pump its events while a
// large file is copied without paying for it on small files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <system_error>

namespace vex::platform {

// About a few milliseconds of work per chunk on a page-cached copy.
inline constexpr std::size_t kCopyChunk = std::size_t { 8 } << 20;

// Copies the regular file `from` to `to`, which is created or emptied first. The copy keeps the
// source's permission bits (made writable by the owner) and modification time, as a copy on
// Windows keeps attributes and time stamps. A source that is not a regular file (a folder, a
// pipe, a device, a dangling link) is refused, and so is a `to` that is the source itself (the
// same path or a hard link) or not a regular file; `to` is then left as it was. On failure a
// partial `to` is removed and the error is returned; a default error_code means success.
// `chunk` is the most copied between two calls of `between` (smaller in tests).
std::error_code copyFileChunked(const std::filesystem::path& from, const std::filesystem::path& to,
    const std::function<void()>& between = {}, std::size_t chunk = kCopyChunk);

} // namespace vex::platform
