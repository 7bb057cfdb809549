#pragma once
// How an input script finds the control a "tap NAME" line presses. The UI system provides
// one as a world service (World::provide<TapLocator>); without it taps are logged and skipped.

#include <string>

#include "engine/core/math.h"

namespace eng {

class World;

class TapLocator {
public:
    virtual ~TapLocator() = default;
    // The screen centre (pixels, origin bottom-left) of the first active control named
    // `name`; false if there is none.
    virtual bool locate_control(World& world, const std::string& name, Vec2& centre) = 0;
};

}  // namespace eng
