#pragma once
// The window system the tests draw on without a display: Qt's offscreen one. Qt for Windows has that one
// only when built with FreeType; there the minimal one with the system's own fonts stands in.
#ifdef _WIN32
#define ARFOLYAM_HEADLESS_PLATFORM "minimal:enable_fonts"
#else
#define ARFOLYAM_HEADLESS_PLATFORM "offscreen"
#endif
