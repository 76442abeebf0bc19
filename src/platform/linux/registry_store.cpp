#include "platform/linux/registry_store.h"

#include "platform/linux/atomic_file.h"
#include "platform/reg_document.h"
#include "platform/text_encoding.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vex::platform {

namespace {

// A fault of the file system (no right, disk full), as opposed to a corrupt store or a
// refused name: callers that answer with a bool turn it into false.
class StoreIoError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

fs::path lockFileOf(const fs::path& store)
{
    return fs::path(store).concat(".lock");
}

bool hasAccess(const fs::path& path, int mode)
{
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

bool storeReadable(const fs::path& store)
{
    return !fs::exists(store) || hasAccess(store, R_OK);
}

// The store is replaced by a rename, so its folder (or the first existing ancestor, which
// will hold the folders to create) must be writable, and the store itself too when present:
// a store made read-only stays read-only.
bool storeWritable(const fs::path& store)
{
    std::error_code ec;
    if (fs::exists(store, ec) && !hasAccess(store, R_OK | W_OK))
        return false;
    fs::path folder = store.parent_path();
    while (!folder.empty() && !fs::exists(folder, ec) && folder != folder.parent_path())
        folder = folder.parent_path();
    return hasAccess(folder.empty() ? fs::path(".") : folder, W_OK | X_OK);
}

// The store's text; an absent store is an empty one. nullopt when it cannot be read.
std::optional<std::string> readStoreText(const fs::path& store)
{
    const int fd = ::open(store.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

RegDocument parseStore(const std::string& text, const fs::path& store)
{
    return text.empty() ? RegDocument() : RegDocument::parse(text, store.string());
}

// nullopt when the store cannot be read; raises PlatformError when it is corrupt.
std::optional<RegDocument> loadStore(const fs::path& store)
{
    FileLock lock(lockFileOf(store), FileLock::Mode::Shared);
    const auto text = readStoreText(store);
    if (!text)
        return std::nullopt;
    return parseStore(*text, store);
}

// Applies `change` to the current store under the exclusive lock and writes the result when
// `change` says something changed. Raises StoreIoError when the store cannot be written.
template <typename Change> void changeStore(const fs::path& store, Change change)
{
    std::error_code ec;
    fs::create_directories(store.parent_path(), ec);
    if (ec)
        throw StoreIoError(
            "Cannot create " + store.parent_path().string() + ": " + ec.message(), ec.value());
    std::optional<FileLock> lock;
    try {
        lock.emplace(lockFileOf(store), FileLock::Mode::Exclusive);
    } catch (const PlatformError& error) {
        throw StoreIoError(error.what(), error.code());
    }
    const auto text = readStoreText(store);
    if (!text)
        throw StoreIoError("Cannot read " + store.string() + ": " + std::strerror(errno), errno);
    RegDocument doc = parseStore(*text, store);
    if (!change(doc))
        return;
    // Writers killed mid-write leave their temporary file; none is in use while we hold the lock.
    for (const auto& entry : fs::directory_iterator(store.parent_path(), ec)) {
        if (entry.path().filename().string().starts_with(temporaryPrefix(store)))
            fs::remove(entry.path(), ec);
    }
    try {
        writeFileAtomically(store, doc.serialise());
    } catch (const PlatformError& error) {
        throw StoreIoError(error.what(), error.code());
    }
}

class FileRegistryKey final : public RegistryKey {
public:
    FileRegistryKey(fs::path store, std::vector<std::u16string> path, bool writable)
        : store_(std::move(store))
        , path_(std::move(path))
        , writable_(writable)
    { }

    std::optional<std::u16string> readString(std::u16string_view valueName) const override
    {
        const std::optional<RegValue> value = storedValue(valueName);
        return value ? value->text : std::nullopt;
    }

    void writeString(std::u16string_view valueName, std::u16string_view value) override
    {
        checkValueName(valueName);
        if (!toUtf8(value))
            throw PlatformError("A registry value holds a lone surrogate.");
        if (!writable_)
            throw PlatformError("The registry key was opened read-only.");
        changeKey([&](RegKeyData& key) { return RegDocument::setValue(key, valueName, value); });
    }

    std::optional<std::uint32_t> readDword(std::u16string_view valueName) const override
    {
        const std::optional<RegValue> value = storedValue(valueName);
        return value ? RegDocument::dwordOf(*value) : std::nullopt;
    }

    void writeDword(std::u16string_view valueName, std::uint32_t value) override
    {
        checkValueName(valueName);
        if (!writable_)
            throw PlatformError("The registry key was opened read-only.");
        changeKey([&](RegKeyData& key) { return RegDocument::setDword(key, valueName, value); });
    }

    bool deleteValue(std::u16string_view valueName) override
    {
        checkValueName(valueName);
        if (!writable_)
            return false;
        bool removed = false;
        try {
            changeStore(store_, [&](RegDocument& doc) {
                RegKeyData* key = doc.find(path_);
                removed = key != nullptr && RegDocument::removeValue(*key, valueName);
                return removed;
            });
        } catch (const StoreIoError&) {
            return false;
        }
        return removed;
    }

    std::vector<std::u16string> valueNames() const override
    {
        std::vector<std::u16string> names;
        const auto doc = loadStore(store_);
        if (const RegKeyData* key = doc ? doc->find(path_) : nullptr) {
            for (const RegValue& value : key->values)
                names.push_back(value.name);
        }
        return names;
    }

    std::vector<std::u16string> subKeyNames() const override
    {
        const auto doc = loadStore(store_);
        return doc ? doc->subKeyNames(path_) : std::vector<std::u16string>();
    }

private:
    // The value as the store holds it now; nullopt without the key or the value.
    std::optional<RegValue> storedValue(std::u16string_view valueName) const
    {
        const auto doc = loadStore(store_);
        const RegKeyData* key = doc ? doc->find(path_) : nullptr;
        const RegValue* value = key ? RegDocument::findValue(*key, valueName) : nullptr;
        return value ? std::optional<RegValue>(*value) : std::nullopt;
    }

    // Applies `change` to this key in the store; the key must still be there.
    template <typename Change> void changeKey(const Change& change)
    {
        changeStore(store_, [&](RegDocument& doc) {
            RegKeyData* key = doc.find(path_);
            if (key == nullptr)
                throw PlatformError("The registry key was deleted.");
            return change(*key);
        });
    }

    fs::path store_;
    std::vector<std::u16string> path_;
    bool writable_;
};

} // namespace

FileRegistry::FileRegistry(std::function<fs::path()> storeFile)
    : storeFile_(std::move(storeFile))
{ }

std::unique_ptr<RegistryKey> FileRegistry::openKey(std::u16string_view path, KeyAccess access)
{
    std::vector<std::u16string> components = splitKeyPath(path);
    const fs::path store = storeFile_();
    const bool writable = access != KeyAccess::ReadOnly;
    if (writable ? !storeWritable(store) : !storeReadable(store))
        return nullptr;
    if (access == KeyAccess::Create) {
        try {
            changeStore(store, [&](RegDocument& doc) { return doc.ensure(components); });
        } catch (const StoreIoError&) {
            return nullptr;
        }
    } else {
        const auto doc = loadStore(store);
        if (!doc || doc->find(components) == nullptr)
            return nullptr;
    }
    return std::make_unique<FileRegistryKey>(store, std::move(components), writable);
}

bool FileRegistry::keyExists(std::u16string_view path)
{
    const std::vector<std::u16string> components = splitKeyPath(path);
    const auto doc = loadStore(storeFile_());
    return doc && doc->find(components) != nullptr;
}

bool FileRegistry::deleteKey(std::u16string_view path)
{
    const std::vector<std::u16string> components = splitKeyPath(path);
    const fs::path store = storeFile_();
    if (!storeWritable(store))
        return false;
    bool removed = false;
    try {
        changeStore(store, [&](RegDocument& doc) {
            removed = doc.remove(components);
            return removed;
        });
    } catch (const StoreIoError&) {
        return false;
    }
    return removed;
}

} // namespace vex::platform
