// The rights of "Program Files" for the folders the installer creates: a drive's root lets
// every user add and change files in what is created under it.
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

// clang-format off
#include <aclapi.h>
#include <sddl.h>
// clang-format on

namespace vex::platform {

namespace {

// Protected (nothing inherited): administrators and the system full control, users read and
// execute, for the folder, its sub-folders and files.
constexpr wchar_t kDroitsProgramFiles[]
    = L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

constexpr ACCESS_MASK kEcriture = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA
    | FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE
    | GENERIC_ALL;

bool sidOrdinaire(PSID sid)
{
    for (WELL_KNOWN_SID_TYPE type :
        { WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid, WinInteractiveSid }) {
        if (::IsWellKnownSid(sid, type))
            return true;
    }
    return false;
}

} // namespace

bool Win32Platform::isLink(const fs::path& path)
{
    const DWORD attributs = ::GetFileAttributesW(path.c_str());
    return attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool Win32Platform::createProtectedFolder(const fs::path& path)
{
    PSECURITY_DESCRIPTOR descripteur = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            kDroitsProgramFiles, SDDL_REVISION_1, &descripteur, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributs { sizeof attributs, descripteur, FALSE };
    // Created with its rights: there is no moment where the inherited ones apply.
    const bool cree = ::CreateDirectoryW(path.c_str(), &attributs) != 0;
    ::LocalFree(descripteur);
    return cree;
}

bool Win32Platform::usersMayWrite(const fs::path& path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descripteur = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
            nullptr, &dacl, nullptr, &descripteur)
        != ERROR_SUCCESS)
        return false;
    // No list at all grants everything to everyone.
    bool ecriture = dacl == nullptr;
    for (DWORD i = 0; dacl != nullptr && !ecriture && i < dacl->AceCount; ++i) {
        void* entree = nullptr;
        if (!::GetAce(dacl, i, &entree))
            continue;
        const auto* entete = static_cast<ACE_HEADER*>(entree);
        if (entete->AceType != ACCESS_ALLOWED_ACE_TYPE || (entete->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto* autorise = static_cast<ACCESS_ALLOWED_ACE*>(entree);
        ecriture = (autorise->Mask & kEcriture) != 0
            && sidOrdinaire(const_cast<DWORD*>(&autorise->SidStart));
    }
    ::LocalFree(descripteur);
    return ecriture;
}

} // namespace vex::platform
