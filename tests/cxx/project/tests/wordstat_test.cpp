/*
 * Checks count_words on a sample line, its refusal of a text without words, and at() on an absent
 * key. It prints each failure and exits nonzero if any check fails.
 */
#include <iostream>
#include <stdexcept>
#include "wordstat.h"

static int failures = 0;
static void check(bool ok, const char* what) {
    if (!ok) std::cout << "FAIL: " << what << "\n", failures++;
}

int main() {
    // The words are to, be, or, not, to, be, that, is, the and question: ten in all.
    WordStat s = count_words("To be, or not to be: that is the question.");
    check(s.words == 10, "ten words");
    check(s.counts.at("be") == 2, "be twice");
    // Both "be" and "to" occur twice; "be" wins because it is alphabetically first.
    check(s.most() == std::pair<std::string, int>{"be", 2}, "most is be (first of the ties)");
    bool refused = false;
    try {
        // The text holds only separators, so no word is ever completed and the throw is expected.
        count_words(" ,.; ");
    } catch (const std::invalid_argument& e) {
        refused = std::string(e.what()) == "no words in the text";
    }
    check(refused, "a text without words is refused");
    bool missing = false;
    try {
        (void)s.counts.at("absent");
    } catch (const std::out_of_range&) {
        missing = true;
    }
    check(missing, "at() of an absent word throws out_of_range");
    std::cout << (failures ? "FAIL" : "ok") << "\n";
    return failures != 0;
}
