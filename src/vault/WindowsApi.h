#pragma once

// The Windows API for the vault's Windows files, without the min and max
// macros and the parts of windows.h they never use.

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
