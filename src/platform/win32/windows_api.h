// The Windows headers the Win32 implementation uses, in the order they need: windows.h first.
#pragma once

// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winhttp.h>
// clang-format on
