// The registry store held in memory: keys of HKEY_LOCAL_MACHINE with their values, read from
// and written to the text of a ".reg" export (UTF-8).
//
// Text of the store:
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\VEXCD\CHR]
//   "Emplacement"="C:\\Chronalis"
//   @="the default value"
//
// In quoted names and values a backslash escapes: \\ and \" as in a ".reg" export, and, since
// a value may hold any text and each value must stay on its line, \n (line feed), \r (carriage
// return) and \0 (NUL). Values of other types ("name"=dword:..., hex:... with continuation
// lines) are kept verbatim so that a store edited by hand loses nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::platform {

struct RegValue {
    std::u16string name; // empty: the key's default value
    std::optional<std::u16string> text; // REG_SZ data; nullopt for a value of another type
    std::string raw; // the data of another type, as written after "="
};

struct RegKeyData {
    std::u16string path; // components joined by backslashes, in the case first written
    std::vector<RegValue> values;
};

// Splits a key path into its components, ignoring leading and trailing backslashes; raises
// PlatformError for a name that could escape the store (empty, ".", "..", brackets, control
// characters, a lone surrogate).
std::vector<std::u16string> splitKeyPath(std::u16string_view path);
// Raises PlatformError for a value name that could escape the store (a quote, a control
// character, a lone surrogate).
void checkValueName(std::u16string_view name);

class RegDocument {
public:
    // Raises PlatformError, naming `source` and the line, when the text is not a store.
    static RegDocument parse(std::string_view text, const std::string& source);
    std::string serialise() const;

    // `path` as given by splitKeyPath.
    RegKeyData* find(const std::vector<std::u16string>& path);
    const RegKeyData* find(const std::vector<std::u16string>& path) const;
    // Creates the key and its parents when missing; true when something was created.
    bool ensure(const std::vector<std::u16string>& path);
    // Removes the key with its sub-keys; false when missing.
    bool remove(const std::vector<std::u16string>& path);
    std::vector<std::u16string> subKeyNames(const std::vector<std::u16string>& path) const;

    static const RegValue* findValue(const RegKeyData& key, std::u16string_view name);
    // True when the value changed.
    static bool setValue(RegKeyData& key, std::u16string_view name, std::u16string_view text);
    // Typed data as written after "=" ("dword:0000002a"); true when the value changed.
    static bool setRaw(RegKeyData& key, std::u16string_view name, std::string_view raw);
    static bool removeValue(RegKeyData& key, std::u16string_view name);
    // A value written "dword:0000002a"; nullopt for any other.
    static std::optional<std::uint32_t> dwordOf(const RegValue& value);
    // True when the value changed.
    static bool setDword(RegKeyData& key, std::u16string_view name, std::uint32_t number);

private:
    std::map<std::u16string, RegKeyData> keys_; // by folded path
};

} // namespace vex::platform
