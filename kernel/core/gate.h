// The fast gate: the kit's enter_syscall patched into a direct call of the dispatcher.
#pragma once

// Patches the image's enter_syscall when its bytes are the kit's gate; else
// leaves it to the trap. Runs while the image is still writable (as
// load_image's edit step), so the patch costs no change of permissions.
void patch_gate();
// Whether patch_gate patched the gate: false when calls go through the trap
// (--trap-gate, or the image's enter_syscall is not the kit's gate).
bool gate_patched();
