// The end of a program's text on standard output (--help, --version).
#pragma once

namespace messages {

// Writes out what is still buffered for standard output. When any of it
// could not be written (a full disk, a closed pipe, /dev/full), says so in
// one line on standard error, "PROGRAM: cannot write to standard output:
// REASON", and gives 1; otherwise 0. The exit status for the program.
int FinishStandardOutput(const char* program);

}  // namespace messages
