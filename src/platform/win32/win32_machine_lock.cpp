#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cwchar>

namespace vex::platform {

namespace {

class MutexLock final : public MachineLock {
public:
    explicit MutexLock(HANDLE mutex)
        : mutex_(mutex)
    { }
    ~MutexLock() override
    {
        ::ReleaseMutex(mutex_);
        ::CloseHandle(mutex_);
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    HANDLE mutex_;
};

// Under VEXCD_RACINE (tests) each root has its own locks, as on Linux.
std::wstring rootSuffix()
{
    const fs::path root = relocationRoot();
    if (root.empty())
        return {};
    std::uint64_t digest = 14695981039346656037ull; // FNV-1a
    for (const wchar_t c : root.wstring()) {
        digest ^= static_cast<std::uint64_t>(c);
        digest *= 1099511628211ull;
    }
    wchar_t text[18];
    ::swprintf(text, 18, L"-%016llx", static_cast<unsigned long long>(digest));
    return text;
}

// The computer account, administrators and every signed-in user may wait on the mutex and
// release it when they own it: a mutex made by a start-up script running as the system is
// then usable by the user's window, and the other way round.
HANDLE openSharedMutex(const std::wstring& name)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes { sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE };
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;AU)", SDDL_REVISION_1, &descriptor,
            nullptr))
        attributes.lpSecurityDescriptor = descriptor;
    HANDLE mutex = ::CreateMutexW(&attributes, FALSE, name.c_str());
    const DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    if (mutex == nullptr && error == ERROR_ACCESS_DENIED)
        mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    return mutex;
}

} // namespace

std::unique_ptr<MachineLock> Win32Platform::lockMachineWide(
    const std::string& name, std::chrono::milliseconds wait, const std::function<void()>& between)
{
    bool valid = !name.empty();
    for (const char c : name)
        valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
    if (!valid)
        throw PlatformError("refused lock name: " + name);
    // "Global\": one object for every session of the machine, the services' included.
    const std::wstring fullName = L"Global\\VEXCD-" + win32::wideFromUtf8(name) + rootSuffix();
    HANDLE mutex = openSharedMutex(fullName);
    if (mutex == nullptr) {
        const DWORD error = ::GetLastError();
        throw PlatformError("cannot open the lock " + name + ": " + win32::errorText(error),
            static_cast<int>(error));
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const std::int64_t left = now < deadline
            ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()
            : 0;
        const DWORD slice = static_cast<DWORD>(between ? std::min<std::int64_t>(left, 50) : left);
        switch (::WaitForSingleObject(mutex, slice)) {
        // A run that died while holding it left nothing half done that a lock could protect.
        case WAIT_ABANDONED:
        case WAIT_OBJECT_0: return std::make_unique<MutexLock>(mutex);
        case WAIT_TIMEOUT:
            if (left == 0) {
                ::CloseHandle(mutex);
                return nullptr;
            }
            if (between)
                between();
            break;
        default: {
            const DWORD error = ::GetLastError();
            ::CloseHandle(mutex);
            throw PlatformError("cannot wait for the lock " + name + ": " + win32::errorText(error),
                static_cast<int>(error));
        }
        }
    }
}

} // namespace vex::platform
