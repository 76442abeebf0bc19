// HKEY_LOCAL_MACHINE kept in one ".reg" text file (see reg_document.h for its text).
//
// Every change takes an exclusive lock on "<store>.lock", re-reads the store, applies itself
// and replaces the file whole (temporary file, fsync, rename), so that two processes writing
// at once lose nothing and a writer killed mid-write leaves the previous store. Reads take a
// shared lock. A corrupt store is reported with PlatformError by every operation and never
// written over.
#pragma once

#include "platform/platform.h"

#include <functional>

namespace vex::platform {

class FileRegistry final : public Registry {
public:
    // `storeFile` is asked at each call, so that the store follows VEXCD_RACINE.
    explicit FileRegistry(std::function<fs::path()> storeFile);

    std::unique_ptr<RegistryKey> openKey(std::u16string_view path, KeyAccess access) override;
    bool keyExists(std::u16string_view path) override;
    bool deleteKey(std::u16string_view path) override;

private:
    std::function<fs::path()> storeFile_;
};

} // namespace vex::platform
