// The trap: a seccomp filter turns every `syscall` of the image's code into SIGSYS.
#pragma once

// The SIGSYS handler (on the signal stack); before the filter.
void install_trap_handler();
// The filter over the image's address range; after it, no way back.
void install_trap_filter();
