// UTF-8 / UTF-16 conversion and the case folding used for names that Windows compares without
// regard to case (registry keys and values, file names).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vex::platform {

// nullopt when `text` holds a lone surrogate.
std::optional<std::string> toUtf8(std::u16string_view text);
// nullopt when `text` is not well-formed UTF-8.
std::optional<std::u16string> fromUtf8(std::string_view text);

// Simple case folding of one code point: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic,
// which covers the names this suite meets. Other code points fold to themselves.
char32_t foldCase(char32_t c);
// The folded form of a UTF-16 name, for comparison only.
std::u16string foldCase(std::u16string_view text);
// The folded form of a UTF-8 name; bytes that are not UTF-8 are kept as they are.
std::string foldCaseUtf8(std::string_view text);

} // namespace vex::platform
