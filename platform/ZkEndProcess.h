#pragma once
// The end of the program's process without the teardown of every object.

// Ends the process with code at once: what the C and C++ output streams hold is written out
// first; no destructors, exit handlers or thread joins run after it.
[[noreturn]] void ZkEndProcess(int code);

// True when this program holds the clipboard or the selection: their contents live in this
// process and are handed over to the system only by Qt's normal shut-down.
bool ZkOwnsClipboard();
