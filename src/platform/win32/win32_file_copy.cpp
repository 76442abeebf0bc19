// The file copy with progress, in chunks through ReadFile and WriteFile so that `between` runs
// after each chunk.
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

#include <vector>

namespace vex::platform {

namespace {

// Owns one handle and closes it on destruction or reset; INVALID_HANDLE_VALUE, which CreateFileW
// returns on failure, marks it empty.
class File {
public:
    explicit File(HANDLE handle)
        : handle_(handle)
    { }
    ~File()
    {
        if (valid())
            ::CloseHandle(handle_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void reset()
    {
        if (valid())
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// Must be called straight after the failing call, before anything else can change the thread's
// last error.
std::error_code lastError()
{
    return { static_cast<int>(::GetLastError()), std::system_category() };
}

// Two handles refer to the same file when volume serial and file index match, whatever the
// spelling of their paths or a hard link between them.
bool sameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second)
        && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber
        && first.nFileIndexHigh == second.nFileIndexHigh
        && first.nFileIndexLow == second.nFileIndexLow;
}

} // namespace

std::error_code Win32Platform::copyFile(
    const fs::path& from, const fs::path& to, const std::function<void()>& between)
{
    // Shared for reading, writing and deletion so that others using the source do not block the
    // copy.
    const File source(::CreateFileW(from.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.valid())
        return lastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(source.get(), &info))
        return lastError();
    // Directories, pipes and devices are refused as sources.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        || ::GetFileType(source.get()) != FILE_TYPE_DISK)
        return std::make_error_code(std::errc::invalid_argument);

    // The source given again as `to`, or something that is not a file, is left alone.
    {
        // Opened only for attributes and with backup semantics, so an existing directory opens too
        // and is then refused below.
        const File probe(::CreateFileW(to.c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (probe.valid()) {
            if (sameFile(source.get(), probe.get()))
                return std::make_error_code(std::errc::file_exists);
            BY_HANDLE_FILE_INFORMATION existing;
            if (!::GetFileInformationByHandle(probe.get(), &existing)
                || (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                || ::GetFileType(probe.get()) != FILE_TYPE_DISK)
                return std::make_error_code(std::errc::invalid_argument);
            // A read-only destination is replaced, as the copy routines expect.
            if (existing.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    // OPEN_ALWAYS keeps an existing file, which SetEndOfFile at offset zero then truncates;
    // meanwhile others may only read it.
    File target(::CreateFileW(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!target.valid())
        return lastError();

    // Closes before deleting, since the handle does not share deletion, so that a failed copy
    // leaves no partial destination.
    const auto fail = [&](std::error_code error) {
        target.reset();
        ::DeleteFileW(to.c_str());
        return error;
    };
    if (!::SetEndOfFile(target.get()))
        return fail(lastError());
    // One chunk of 1 << 20 = 1048576 bytes.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(
                source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return fail(lastError());
        if (got == 0)
            break;
        // WriteFile may take fewer bytes than offered; the rest of the chunk is written until all
        // of it is done.
        for (DWORD written = 0; written < got;) {
            DWORD put = 0;
            if (!::WriteFile(target.get(), buffer.data() + written, got - written, &put, nullptr))
                return fail(lastError());
            written += put;
        }
        // Runs after each chunk is written, never before the first: a 3 MiB file gives three
        // calls.
        if (between)
            between();
    }
    // The source's time stamps; only the archive attribute, so the copy is writable and visible.
    if (!::SetFileTime(target.get(), &info.ftCreationTime, nullptr, &info.ftLastWriteTime))
        return fail(lastError());
    // The times were set through the open handle, the last access time left as it was; the
    // attributes are then set by name once it is closed.
    target.reset();
    if (!::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_ARCHIVE))
        return fail(lastError());
    return {};
}

} // namespace vex::platform
