#pragma once
// Scene-file names of the physics components: "RigidBody", "SphereCollider", "BoxCollider",
// "CapsuleCollider", "ConvexCollider", with the fields their describe functions list.

#include "engine/io/registry.h"

namespace eng {

void register_physics_components(ComponentRegistry& registry);

}  // namespace eng
