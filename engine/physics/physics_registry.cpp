/*
 * Registers the rigid body and the four collider types in the caller's component registry, keeping
 * no state here.
 */
#include "engine/physics/physics_registry.h"

#include "engine/physics/physics.h"

namespace eng {

void register_physics_components(ComponentRegistry& registry) {
    // Scene files use these strings, so they must stay the same even if a class is renamed.
    registry.add<RigidBody>("RigidBody");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<ConvexCollider>("ConvexCollider");
}

}  // namespace eng
