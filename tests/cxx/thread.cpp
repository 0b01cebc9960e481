// <thread> cannot work in a Norvane program: the build stops with one line.
#include <thread>

int main() {
    std::thread t([] {});
    t.join();
}
