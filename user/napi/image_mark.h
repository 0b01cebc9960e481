// The kit's mark on every image it links (each image has exactly one start
// object, and both start objects include this): a note named "Norvane", type
// 1, no contents. norvane-run tells a Linux program given in its place by its
// absence; strip keeps notes.
#pragma once

__asm__(
    ".pushsection .note.norvane,\"a\",@note\n"
    "  .balign 4\n"
    "  .long 8, 0, 1\n"
    "  .asciz \"Norvane\"\n"
    "  .balign 4\n"
    ".popsection\n");
