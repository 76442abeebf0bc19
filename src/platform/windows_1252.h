// Windows-1252, the ANSI code page of the Windows systems that made the files this suite reads
// (descriptors, settings files, logs).
#pragma once

#include <string>
#include <string_view>

namespace vex::platform {

// Every byte gives a character: the five bytes the code page leaves unassigned keep their
// C1 control code, as Windows reads them.
std::u16string decodeWindows1252(std::string_view bytes);

} // namespace vex::platform
