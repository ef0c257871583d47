#pragma once
// The language pack: an optional shared object "OstrelLp.so" beside the
// program whose export LP_IsEnglish chooses English mode. It is looked for
// in the program's own folder only (never in the working folder, never
// through the loader's search path), so that a file dropped into the
// working folder cannot inject code.
#include <string>

// The pack's file name.
extern const char kLanguagePackName[];

// True when `folder` (a file system path, absolute) holds the pack, the
// pack exports LP_IsEnglish and that returns 1. A missing or unloadable
// file, a missing export, any other value and a relative or empty folder
// all mean Japanese mode (false). The pack is unloaded again.
bool LanguagePackIsEnglish(const std::string& folder);

// The folder of the running program (/proc/self/exe), a file system path
// with '/' at its end; "" when it cannot be found.
std::string ProgramFileFolder();

// The language of this start from the pack in the program's folder. In
// English mode the process locale also becomes British English where that
// locale is installed (silently left otherwise), with the character-type
// category kept at "C": the program's texts are CP932 bytes that it
// converts itself, and no library call may read them as multibyte text of
// another encoding.
bool DecideProgramLanguage();
