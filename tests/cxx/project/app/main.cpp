/*
 * Reads the whole file named on the command line, counts its words with count_words and prints the
 * total, the number of distinct words, the most frequent word and the Adler-32 checksum. It exits
 * with 2 on bad usage and with 1 on an unreadable file or a text without words.
 */
#include <format>
#include <fstream>
#include <iostream>
#include <sstream>
#include "wordstat.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: wordstat-cli FILE\n";
        return 2;
    }
    // Binary mode keeps the bytes unchanged, so the checksum is the checksum of the raw file.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "wordstat-cli: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        WordStat s = count_words(text.str());
        auto [word, n] = s.most();
        std::cout << std::format("{} words, {} distinct; most: {} {}; adler32 {:08x}\n", s.words, s.counts.size(),
                                 word, n, s.checksum);
    } catch (const std::exception& e) {
        std::cerr << "wordstat-cli: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
}
