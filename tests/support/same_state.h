#pragma once
// Two dumps of a stage (`--dump`, or Engine::dump) are the same stage: the same frame count,
// clocks, pause, objects and texts; the first object that differs is named.

#include <string>

#include "engine/io/registry.h"

namespace test {

// The dump's texts but the notice a rewind shows on landing ("Rewound 10 s"): the one text a
// rewound stage has that the stage at that moment did not.
eng::Json texts_but_the_rewind_notice(const eng::Json& dump);

void expect_same_state(const eng::Json& expected, const eng::Json& got, const std::string& what);

}  // namespace test
