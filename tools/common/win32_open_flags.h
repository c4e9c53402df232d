// Temporary, Windows only: forced into carblast-replay's main.cpp by the
// build until the tools read their inputs through the shared file layer
// (src/platform/files.h), which has a Windows implementation of its own.
// These POSIX open flags mean nothing there: Windows has no FIFOs that an
// open waits on, no controlling terminal, and its handles are not inherited
// by default.
#pragma once

#include <fcntl.h>

#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
