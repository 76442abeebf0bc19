// A demonstration package for the download centre on Windows: it installs a few files beside
// itself, appends its marker line to "paquet-installe.txt" and ends. What it is comes from its
// file name, which the download centre asks for: "inst<code><version>.exe" is the full
// package, "silent<code><version>sv.exe" the silent update, "<code><version>sv.exe" the update,
// which ends with 3010 (done, the system must restart).
#include <ctime>
#include <cwctype>
#include <string>
#include <windows.h>

namespace {

std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length
            = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool writeText(const std::wstring& file, const std::string& text, bool append = false)
{
    const HANDLE handle
        = ::CreateFileW(file.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
            nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok
        = ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
        && written == text.size();
    ::CloseHandle(handle);
    return ok;
}

std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring self = ownPath();
    const std::size_t slash = self.find_last_of(L"\\/");
    const std::wstring folder = self.substr(0, slash + 1);
    const std::wstring name = lower(self.substr(slash + 1));

    std::string kind = "mise-a-jour";
    int exitCode = 3010;
    bool ok = true;
    if (name.rfind(L"inst", 0) == 0) {
        kind = "complet";
        exitCode = 0;
        ::CreateDirectoryW((folder + L"manuel").c_str(), nullptr);
        ok = writeText(folder + L"chrwres.exe", "Chronalis Reseau : programme de demonstration\r\n")
            && writeText(folder + L"manuel\\Lisez-moi.txt", "Manuels de la version installee.\r\n")
            && writeText(folder + L"version.txt", "14.0\r\n");
    } else if (name.rfind(L"silent", 0) == 0) {
        kind = "mise-a-jour-silencieuse";
        exitCode = 0;
        ok = writeText(folder + L"version.txt", "14.0.3\r\n");
    } else {
        ok = writeText(folder + L"version.txt", "14.0.3\r\n");
    }

    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    ok = ok && writeText(folder + L"paquet-installe.txt", kind + " " + stamp + "\r\n", true);
    return ok ? exitCode : 1;
}
