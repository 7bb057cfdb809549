#pragma once
// What hands an accepted web address to the platform (not for use outside engine/io):
// opener_posix.cpp starts the desktop's opener program, opener_web.cpp opens a browser tab.

#include <string>
#include <vector>

namespace eng::detail {

// argv[0] is the opener program, argv[1] the address; true when it was handed on.
bool start_opener(const std::vector<std::string>& argv);

}  // namespace eng::detail
