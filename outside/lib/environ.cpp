// environ: the environment vector, set by the program's start.
extern "C" {
__attribute__((weak)) char** environ;  // weak: a program's own environ wins
}
