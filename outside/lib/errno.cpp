// errno: one plain global int for the whole program.
extern "C" {
__attribute__((weak)) int errno;  // weak: a program's own errno wins
}
