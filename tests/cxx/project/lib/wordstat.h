#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// Word counts of a text; an empty text is refused with std::invalid_argument.
struct WordStat {
    std::unordered_map<std::string, int> counts;
    int words = 0;
    uint32_t checksum = 0;
    std::pair<std::string, int> most() const;
};
WordStat count_words(std::string_view text);
