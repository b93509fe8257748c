#pragma once

// The whole vault: the take list, take files as WAV, the edits file, the file
// operations that never replace, and the registry of takes being recorded.

#include "EditsFile.h"
#include "LiveTakes.h"
#include "NoReplaceFiles.h"
#include "TakeList.h"
#include "TakeWavFile.h"
