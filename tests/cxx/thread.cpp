// <thread> cannot work in a Norvane program: including it stops the build
// with one error that says why.
#include <thread>

int main() {}
