#pragma once
// When each word of a lyric line starts to appear.
#include <cstddef>
#include <string_view>
#include <vector>

namespace motor {

// n start delays in seconds: with exactly n white-space separated words the
// line's n x step seconds are shared out in proportion to the words' lengths
// in characters (at least 1 each); otherwise word k starts at k x step.
std::vector<double> quebrar_palavras(std::string_view texto, size_t n, double passo);

}  // namespace motor
