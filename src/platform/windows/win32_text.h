// Windows only: UTF-8 paths and messages in and out of the Win32 API, whose
// wide functions take UTF-16. Used by the Windows implementations of the
// platform services (platform/windows) and by the Windows build's own tests;
// nothing above the platform includes it.
#pragma once

#include <cstdint>
#include <string>

// The UTF-16 form of a UTF-8 string, for the W functions. False when the
// text is not valid UTF-8 (it then names no file), or holds a NUL.
bool widen_utf8(const char* text, std::wstring& wide);

// The UTF-8 form of UTF-16 text (unpaired surrogates become U+FFFD).
std::string narrow_utf16(const wchar_t* text, size_t length);

// The system's own words for a GetLastError code, in the style of
// strerror: one line, no final full stop. The few errors a reader of files
// meets often are worded as the POSIX systems word them, so that a message
// reads the same on every system.
std::string system_words(uint32_t error);

// The full path the system resolves `path` to (against the working folder,
// `.` and `..` taken out, a device name as \\.\NAME); "" when it cannot.
std::wstring full_path_of(const std::wstring& path);

// True when the system resolves `path` to a device (NUL, CON, COM1, AUX,
// or a \\.\ name): such a name is never a file, whatever folder it is in.
bool names_a_device(const std::wstring& path);

// True when the last name of `path` is one Windows keeps for a device in
// every folder (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, CONIN$, CONOUT$),
// whatever its case or trailing blanks, but the path is more than that bare
// name: it has an extension or a folder ("nul.txt", "Aux .png",
// "pics\\com1.gif"). A person who names such a file means a file, and gets
// none: the system opens the device instead. The bare name ("NUL", as a
// POSIX system's /dev/null) and a path in the device namespace (\\.\NUL)
// are meant as the device.
bool names_a_device_meant_as_file(const std::wstring& path);
