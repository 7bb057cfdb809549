#pragma once
// The physics layer collision matrix from content: every layer touches every other except
// the pairs listed in "ignore".
//   {"format": 1, "names": {"11": "Body", "15": "Planet"}, "ignore": [[11, 5], ...]}

#include <array>
#include <cstdint>
#include <string>

namespace eng {

// Reads the matrix file. True with the matrix filled; false when the file cannot be read, is
// not JSON, has the wrong shape or names a layer outside 0 to 31, with an error naming the
// file and the member; `matrix` is then every layer touching every other.
bool load_layer_matrix(const std::string& path, std::array<uint32_t, 32>& matrix,
                       std::string& error);
// The same for the text of such a file; `file` names it in errors.
bool parse_layer_matrix(const std::string& text, const std::string& file,
                        std::array<uint32_t, 32>& matrix, std::string& error);

}  // namespace eng
