#pragma once
// The physics layer collision matrix from content: every layer touches every other except
// the pairs listed in "ignore".
//   {"format": 1, "names": {"11": "Body", "15": "Planet"}, "ignore": [[11, 5], ...]}

#include <array>
#include <cstdint>
#include <string>

namespace eng {

bool load_layer_matrix(const std::string& path, std::array<uint32_t, 32>& matrix,
                       std::string& error);

}  // namespace eng
