// Standard output of main and the tools: writes cut short by a signal are
// taken up again; a write that fails (a full disk, a closed pipe, a closed
// descriptor) is said once on standard error, "PROGRAM: cannot write standard
// output: REASON", and the program then ends with status 1 instead of 0.
#pragma once

namespace tool {

// Call first in main. A standard descriptor closed at start is held by
// /dev/null opened the other way: no file or pipe opened later takes its
// number (a child's set-up would close it, a frame would be written into
// it), and every use of it fails as on the closed one.
// on_failure, when given, is called after the line is said (main stops
// there, as at Ctrl-C).
void start_output(const char *program, void (*on_failure)() = nullptr);

// Flushes standard output: status, or 1 where status is 0 and a write failed.
int finish(int status);

// Flushes standard output; whether a write to it has failed.
bool output_failed();

} // namespace tool
