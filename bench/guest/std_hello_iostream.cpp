// Hello in the standard C++ environment with iostreams.
#include <iostream>

int main() {
    std::cout << "Hello from Norvane!" << std::endl;
    return 0;
}
