// errno: one plain global int for the whole program.
extern "C" {
int errno;
}
