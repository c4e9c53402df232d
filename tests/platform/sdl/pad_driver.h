// Virtual game controllers for the window tests, driven by a command file
// that the test appends lines to. The programs under test install it before
// platform_run; the window's thread then reads new lines at every refresh:
//
//   attach N              plugs in controller N (0..7)
//   button N NAME 0|1     lets go of or presses a button ("dpup", "a", "start" ...)
//   axis N NAME VALUE     moves an axis ("leftx", "lefty"), -32768..32767
//   detach N              unplugs controller N
//
// Each line done is answered on stdout with "pad LINE".
#pragma once

void install_pad_driver(const char* command_file);
