// environ: the environment vector, set by the program's start.
extern "C" {
char** environ;
}
