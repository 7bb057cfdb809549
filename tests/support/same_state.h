#pragma once
// Two dumps of a stage (`--dump`, or Engine::dump) are the same stage: the same frame count,
// clocks, pause, objects and texts; the first object that differs is named.

#include <string>

#include "engine/io/registry.h"

namespace test {

void expect_same_state(const eng::Json& expected, const eng::Json& got, const std::string& what);

}  // namespace test
