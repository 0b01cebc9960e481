/*
 * Splits text into lowercase runs of letters and counts each run, then picks the most frequent
 * word, breaking ties alphabetically.
 */
#include "wordstat.h"
#include <cctype>
#include <stdexcept>
#include "checksum.h"

WordStat count_words(std::string_view text) {
    WordStat s;
    std::string word;
    for (char c : text) {
        if (std::isalpha((unsigned char)c)) {
            word += (char)std::tolower((unsigned char)c);
        } else if (!word.empty()) {
            s.counts[word]++, s.words++;
            word.clear();
        }
    }
    // The last word has no separator after it, so it is counted here.
    if (!word.empty()) s.counts[word]++, s.words++;
    if (s.words == 0) throw std::invalid_argument("no words in the text");
    s.checksum = adler32(text.data(), text.size());
    return s;
}

std::pair<std::string, int> WordStat::most() const {
    std::pair<std::string, int> best{"", 0};
    for (auto& [w, n] : counts)
        if (n > best.second || (n == best.second && w < best.first)) best = {w, n};
    return best;
}
