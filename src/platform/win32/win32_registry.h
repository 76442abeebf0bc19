// HKEY_LOCAL_MACHINE through the Win32 registry functions, in the 32-bit view that the
// product's 32-bit programs see on 64-bit Windows, however this code is built.
//
// Key and value names are checked as the Linux store checks them, so that a name refused on
// one system is refused on the other. When VEXCD_RACINE is set (tests), the keys live under
// "HKEY_LOCAL_MACHINE\SOFTWARE\VEXCD Racines\<digest of the root>" instead, so that each test
// starts from an empty registry as it does on Linux.
#pragma once

#include "platform/platform.h"

namespace vex::platform {

class Win32Registry final : public Registry {
public:
    std::unique_ptr<RegistryKey> openKey(std::u16string_view path, KeyAccess access) override;
    bool keyExists(std::u16string_view path) override;
    bool deleteKey(std::u16string_view path) override;

    // The key path, below HKEY_LOCAL_MACHINE, that `path` names (relocated under VEXCD_RACINE).
    static std::wstring systemPath(std::u16string_view path);
};

} // namespace vex::platform
