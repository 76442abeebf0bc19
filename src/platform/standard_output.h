// The standard output of a windowed program: on Windows it has one only when whoever started
// it gave it one (a redirection, a deployment tool reading it), never from the desktop.
#pragma once

#include <string_view>

namespace vex::platform {

// Whether the process was given a standard output it can write to. Ask before opening any
// file: on Linux a closed output's number goes to the next file opened.
bool hasStandardOutput();

// Writes UTF-8 text to it; false when there is none or the write failed.
bool writeStandardOutput(std::string_view utf8);

} // namespace vex::platform
