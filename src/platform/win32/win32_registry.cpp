/*
 * Maps a key path to a key under HKEY_LOCAL_MACHINE in the 32-bit registry view and wraps the
 * opened HKEY in a key object that reads and writes strings and DWORDs and enumerates values and
 * sub-keys. Under a relocation root every path gets a prefix unique to that root, so separate
 * roots never share keys. Keys opened read-only refuse writes: the write methods throw, and
 * deleteValue returns false. Key existence and deletion go straight to the registry without a key
 * object.
 */
#include "platform/win32/win32_registry.h"

#include "platform/reg_document.h"
#include "platform/text_encoding.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

#include <cstdint>

namespace vex::platform {

using win32::wide;

namespace {

// The 32-bit view: a no-op on 32-bit Windows, the WOW6432Node view on 64-bit Windows.
constexpr REGSAM view = KEY_WOW64_32KEY;

// Hashes the root path with 64-bit FNV-1a into 16 hex digits; text holds those digits and the
// terminator. An empty root gives an empty prefix, so paths sit directly under the machine key.
std::wstring relocationPrefix()
{
    const fs::path root = relocationRoot();
    if (root.empty())
        return {};
    std::uint64_t digest = 14695981039346656037ull; // FNV-1a
    for (const wchar_t c : root.wstring()) {
        digest ^= static_cast<std::uint64_t>(c);
        digest *= 1099511628211ull;
    }
    wchar_t text[17];
    ::swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(digest));
    return L"SOFTWARE\\VEXCD Racines\\" + std::wstring(text) + L"\\";
}

// Owns its HKEY and closes it on destruction; writable_ is true for keys opened with write access.
class Win32Key final : public RegistryKey {
public:
    Win32Key(HKEY key, bool writable)
        : key_(key)
        , writable_(writable)
    { }
    ~Win32Key() override { ::RegCloseKey(key_); }
    Win32Key(const Win32Key&) = delete;
    Win32Key& operator=(const Win32Key&) = delete;

    std::optional<std::u16string> readString(std::u16string_view valueName) const override
    {
        const std::wstring name = wide(valueName);
        for (;;) {
            DWORD type = 0;
            DWORD size = 0;
            // Only REG_SZ is accepted; REG_EXPAND_SZ and other types give no value.
            LSTATUS status = ::RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size);
            if (status != ERROR_SUCCESS || type != REG_SZ)
                return std::nullopt;
            // One wchar_t beyond the reported size leaves room for an odd byte count or missing
            // terminator; "abc" stored with its terminator reports 8 bytes, gets 5 wchar_t,
            // resizes to 4 and pops to "abc".
            std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
            DWORD got = size;
            status = ::RegQueryValueExW(
                key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
            if (status == ERROR_MORE_DATA)
                continue; // written again between the two calls
            if (status != ERROR_SUCCESS || type != REG_SZ)
                return std::nullopt;
            data.resize(got / sizeof(wchar_t));
            // The stored terminator; NULs inside the text are the text's own.
            if (!data.empty() && data.back() == L'\0')
                data.pop_back();
            return win32::utf16(data);
        }
    }

    void writeString(std::u16string_view valueName, std::u16string_view value) override
    {
        if (!writable_)
            throw PlatformError("registry key opened read-only");
        checkValueName(valueName);
        // A lone surrogate cannot be converted to UTF-8, so the value is refused before anything
        // is written.
        if (!toUtf8(value))
            throw PlatformError("registry value holds a lone surrogate");
        const std::wstring data = wide(value);
        // The size counts the terminator: "abc" is written as 8 bytes.
        const LSTATUS status = ::RegSetValueExW(key_, wide(valueName).c_str(), 0, REG_SZ,
            reinterpret_cast<const BYTE*>(data.c_str()),
            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS)
            throw PlatformError(
                "cannot write the registry value: " + win32::errorText(status), status);
    }

    std::optional<std::uint32_t> readDword(std::u16string_view valueName) const override
    {
        DWORD type = 0;
        DWORD data = 0;
        DWORD size = sizeof data;
        // Data longer than four bytes makes the query fail, and a shorter or non-DWORD value is
        // rejected, so only an exact REG_DWORD is returned.
        if (::RegQueryValueExW(key_, wide(valueName).c_str(), nullptr, &type,
                reinterpret_cast<BYTE*>(&data), &size)
                != ERROR_SUCCESS
            || type != REG_DWORD || size != sizeof data)
            return std::nullopt;
        return static_cast<std::uint32_t>(data);
    }

    void writeDword(std::u16string_view valueName, std::uint32_t value) override
    {
        if (!writable_)
            throw PlatformError("registry key opened read-only");
        checkValueName(valueName);
        const DWORD data = value;
        const LSTATUS status = ::RegSetValueExW(key_, wide(valueName).c_str(), 0, REG_DWORD,
            reinterpret_cast<const BYTE*>(&data), sizeof data);
        if (status != ERROR_SUCCESS)
            throw PlatformError(
                "cannot write the registry value: " + win32::errorText(status), status);
    }

    bool deleteValue(std::u16string_view valueName) override
    {
        return writable_ && ::RegDeleteValueW(key_, wide(valueName).c_str()) == ERROR_SUCCESS;
    }

    std::vector<std::u16string> valueNames() const override
    {
        std::vector<std::u16string> names;
        // Enumeration stops at the first failure, normally when the index passes the last value;
        // length comes back without the terminator.
        for (DWORD index = 0;; ++index) {
            wchar_t name[16384]; // the longest value name Windows allows, and its terminator
            DWORD length = 16384;
            if (::RegEnumValueW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                != ERROR_SUCCESS)
                break;
            names.push_back(win32::utf16({ name, length }));
        }
        return names;
    }

    std::vector<std::u16string> subKeyNames() const override
    {
        std::vector<std::u16string> names;
        for (DWORD index = 0;; ++index) {
            wchar_t name[256]; // the longest key name Windows allows, and its terminator
            DWORD length = 256;
            if (::RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                != ERROR_SUCCESS)
                break;
            names.push_back(win32::utf16({ name, length }));
        }
        return names;
    }

private:
    HKEY key_;
    bool writable_;
};

} // namespace

std::wstring Win32Registry::systemPath(std::u16string_view path)
{
    // Components from splitKeyPath are joined with backslashes after the prefix: a and b give
    // prefix followed by a\b.
    std::wstring joined = relocationPrefix();
    bool first = true;
    for (const std::u16string& component : splitKeyPath(path)) {
        if (!first)
            joined += L'\\';
        joined += wide(component);
        first = false;
    }
    return joined;
}

std::unique_ptr<RegistryKey> Win32Registry::openKey(std::u16string_view path, KeyAccess access)
{
    const std::wstring name = systemPath(path);
    HKEY key = nullptr;
    LSTATUS status = ERROR_SUCCESS;
    switch (access) {
    case KeyAccess::ReadOnly:
        // Every mode opens in the 32-bit view under HKEY_LOCAL_MACHINE; any failure returns null
        // rather than throwing.
        status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ | view, &key);
        break;
    case KeyAccess::FullAccess:
        status = ::RegOpenKeyExW(
            HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ | KEY_WRITE | view, &key);
        break;
    case KeyAccess::Create:
        // Create also opens a key that already exists, creating any missing parents.
        status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr,
            REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE | view, nullptr, &key, nullptr);
        break;
    }
    if (status != ERROR_SUCCESS)
        return nullptr;
    // FullAccess and Create keys are writable; ReadOnly keys are not.
    return std::make_unique<Win32Key>(key, access != KeyAccess::ReadOnly);
}

bool Win32Registry::keyExists(std::u16string_view path)
{
    HKEY key = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(
        HKEY_LOCAL_MACHINE, systemPath(path).c_str(), 0, KEY_QUERY_VALUE | view, &key);
    if (status == ERROR_SUCCESS)
        ::RegCloseKey(key);
    // Access denied still proves the key is there, so it counts as existing.
    return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
}

bool Win32Registry::deleteKey(std::u16string_view path)
{
    const std::wstring name = systemPath(path);
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0,
            DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | view, &key)
        != ERROR_SUCCESS)
        return false;
    // The sub-keys and values first: RegDeleteKeyEx removes only a key without sub-keys.
    const LSTATUS emptied = ::RegDeleteTreeW(key, nullptr);
    ::RegCloseKey(key);
    // The key itself is removed in the same 32-bit view, and only after its contents were cleared;
    // both steps must succeed for true.
    return emptied == ERROR_SUCCESS
        && ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), view, 0) == ERROR_SUCCESS;
}

} // namespace vex::platform
