/*
 * Holds an existing disk file open for reading so that no other handle can write, delete or rename
 * it meanwhile, and lets the holder read it, rewind it, rename it through the same handle, and
 * check whether a path still names it. The handle lives in a System owned by the held file and is
 * closed with it. Identity is the volume serial number plus the file index, read from handles. A
 * free helper decides whether the current account, or its default owner, owns a file.
 */
#include "platform/held_file.h"
#include "platform/win32/windows_api.h"

#include <aclapi.h>
#include <cstring>
#include <vector>

namespace vex::platform {

namespace fs = std::filesystem;

// Owns the open handle and closes it on destruction; a System that never got a valid handle closes
// nothing.
struct HeldFile::System {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~System()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
};

namespace {

// Must be called right after the failing call, before any other API call can overwrite the
// thread's last error.
std::error_code lastError()
{
    return { static_cast<int>(::GetLastError()), std::system_category() };
}

bool identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return ::GetFileInformationByHandle(handle, &info) != FALSE;
}

// The SID of a token's user or default owner.
std::vector<unsigned char> tokenSid(HANDLE token, TOKEN_INFORMATION_CLASS which)
{
    // The first call passes no buffer only to learn the size; a size of zero or a failed second
    // call gives an empty vector, which callers treat as no SID.
    DWORD size = 0;
    ::GetTokenInformation(token, which, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, which, buffer.data(), size, &size))
        return {};
    return buffer;
}

} // namespace

std::unique_ptr<HeldFile> HeldFile::hold(
    const fs::path& path, bool renamable, std::error_code& error)
{
    auto system = std::make_unique<System>();
    // Read sharing only: no one writes, deletes or renames the file while it is held.
    system->handle
        = ::CreateFileW(path.c_str(), GENERIC_READ | (renamable ? DELETE : 0), FILE_SHARE_READ,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (system->handle == INVALID_HANDLE_VALUE) {
        error = lastError();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    // Pipes, consoles and other non-disk handles are refused, as is anything whose attributes mark
    // a directory.
    if (::GetFileType(system->handle) != FILE_TYPE_DISK || !identity(system->handle, info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    error.clear();
    return std::unique_ptr<HeldFile>(new HeldFile(path, std::move(system)));
}

HeldFile::HeldFile(fs::path path, std::unique_ptr<System> system)
    : path_(std::move(path))
    , system_(std::move(system))
{ }

HeldFile::~HeldFile() = default;

long long HeldFile::read(void* buffer, std::size_t size)
{
    DWORD count = 0;
    // Caps one call at 1 GiB, so a 3 GiB request reads at most 1073741824 bytes; the result is the
    // count read, 0 at end of file, or -1 on failure.
    const DWORD asked = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!::ReadFile(system_->handle, buffer, asked, &count, nullptr))
        return -1;
    return count;
}

bool HeldFile::rewind()
{
    LARGE_INTEGER start {};
    return ::SetFilePointerEx(system_->handle, start, nullptr, FILE_BEGIN) != FALSE;
}

std::error_code HeldFile::rename(const fs::path& to)
{
    // Through the handle: a rename by name would need a sharing the handle refuses.
    const std::wstring name = fs::absolute(to).wstring();
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    // The vector is zero-filled, and the struct already holds one wchar_t of FileName, so after
    // the copy a terminator remains; "C:\a.txt" gives FileNameLength 16.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, name.data(), nameBytes);
    if (!::SetFileInformationByHandle(
            system_->handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
        return lastError();
    // Only on success, and as given rather than made absolute.
    path_ = to;
    return {};
}

bool HeldFile::isAt(const fs::path& path) const
{
    // Reading attributes is not subject to the held handle's sharing.
    const HANDLE named = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a {};
    BY_HANDLE_FILE_INFORMATION b {};
    // Full sharing and backup semantics let the second handle open even a directory; both handles
    // must answer, and volume and 64-bit index must all match.
    const bool same = identity(system_->handle, a) && identity(named, b)
        && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
        && a.nFileIndexLow == b.nFileIndexLow;
    ::CloseHandle(named);
    return same;
}

bool ownedByThisAccount(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Directories and reparse points are never counted as owned.
    if (attributes == INVALID_FILE_ATTRIBUTES
        || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
            nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    HANDLE token = nullptr;
    bool owned = false;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        const std::vector<unsigned char> user = tokenSid(token, TokenUser);
        const std::vector<unsigned char> defaultOwner = tokenSid(token, TokenOwner);
        // Owned if the file's owner SID equals either the token's user or its default owner; a
        // token that cannot be opened leaves the result false.
        owned
            = (!user.empty()
                  && ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid))
            || (!defaultOwner.empty()
                && ::EqualSid(
                    owner, reinterpret_cast<const TOKEN_OWNER*>(defaultOwner.data())->Owner));
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return owned;
}

} // namespace vex::platform
