// The trap: a seccomp filter turns every `syscall` of the image's code into SIGSYS.
#pragma once

// The SIGSYS handler (on the signal stack); before the filter.
void install_trap_handler();
// One filter: the trap over the image's address range, then the
// confinement's call filter for every other call; after it, no way back.
void install_trap_filter();
