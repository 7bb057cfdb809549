// Collider shapes: the scaled Bullet shape and the exact query data built from a collider's
// fields and its object's scale, and the fields they were built from, to notice changes.

#include "engine/physics/private/physics_impl.h"

#include "engine/core/log.h"

namespace eng {

ShapeParams PhysicsWorld::Impl::params_of(const Collider& c, const Vec3& scale) {
    ShapeParams p;
    p.scale = scale;
    p.trigger = c.is_trigger();
    switch (c.kind()) {
        case Collider::Kind::Sphere:
            p.v[0] = static_cast<const SphereCollider&>(c).radius();
            break;
        case Collider::Kind::Box: {
            const Vec3& s = static_cast<const BoxCollider&>(c).size();
            p.v[0] = s.x, p.v[1] = s.y, p.v[2] = s.z;
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& k = static_cast<const CapsuleCollider&>(c);
            p.v[0] = k.radius(), p.v[1] = k.height(), p.v[2] = static_cast<float>(k.direction());
            break;
        }
        case Collider::Kind::Convex:
            p.v[0] = static_cast<float>(static_cast<const ConvexCollider&>(c).points().size());
            break;
    }
    p.v[7] = c.center().x, p.v[8] = c.center().y, p.v[9] = c.center().z;
    return p;
}

bool PhysicsWorld::Impl::same_points(const ColliderRecord& r) {
    return r.owner->kind() != Collider::Kind::Convex ||
           static_cast<const ConvexCollider*>(r.owner)->points() == r.points;
}

// Whether the collider's fields and scale are still those its shape was built from. A sphere,
// the common case, is compared field by field instead of through a fresh parameter set.
bool PhysicsWorld::Impl::same_shape(const ColliderRecord& r, const Vec3& scale) {
    const Collider& c = *r.owner;
    if (c.kind() == Collider::Kind::Sphere)
        return same_sphere(r) && same(scale, r.params.scale);
    return params_of(c, scale) == r.params && same_points(r);
}

// Builds the scaled shape and the exact-query data from the collider's fields.
void PhysicsWorld::Impl::build_shape(ColliderRecord& r) {
    Collider& c = *r.owner;
    const Vec3 scale = c.game_object().lossy_scale();
    r.params = params_of(c, scale);
    r.trigger = c.is_trigger();
    r.shape.reset();
    r.valid = false;
    const Vec3 s = glm::abs(scale);
    bool ok = is_finite(scale) && is_finite(c.center());
    const Vec3 centre = c.center() * scale;
    switch (c.kind()) {
        case Collider::Kind::Sphere: {
            const float radius = static_cast<SphereCollider&>(c).radius();
            ok = ok && finite(radius);
            if (!ok)
                break;
            r.radius = std::max(std::abs(radius) * std::max({s.x, s.y, s.z}), 1e-4f);
            r.shape = std::make_unique<btSphereShape>(r.radius);
            r.innerRadius = r.radius;
            r.volume = 4.0f / 3.0f * kPi * r.radius * r.radius * r.radius;
            break;
        }
        case Collider::Kind::Box: {
            const Vec3 size = static_cast<BoxCollider&>(c).size();
            ok = ok && is_finite(size);
            if (!ok)
                break;
            const Vec3 h = glm::max(glm::abs(size) * s * 0.5f, Vec3(1e-4f));
            r.half = bt(h);
            auto box = std::make_unique<btBoxShape>(r.half);
            // Bullet rounds a box's edges by its margin inside the given extents; keep the
            // rounding small next to the box.
            box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
            r.shape = std::move(box);
            r.innerRadius = std::min({h.x, h.y, h.z});
            r.volume = 8.0f * h.x * h.y * h.z;
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& k = static_cast<CapsuleCollider&>(c);
            ok = ok && finite(k.radius()) && finite(k.height());
            if (!ok)
                break;
            r.axis = std::clamp(k.direction(), 0, 2);
            const float cross = std::max(s[(r.axis + 1) % 3], s[(r.axis + 2) % 3]);
            r.radius = std::max(std::abs(k.radius()) * cross, 1e-4f);
            r.halfSegment = std::max(0.0f, std::abs(k.height()) * s[r.axis] * 0.5f - r.radius);
            const float length = 2.0f * r.halfSegment;
            if (r.axis == 0)
                r.shape = std::make_unique<btCapsuleShapeX>(r.radius, length);
            else if (r.axis == 1)
                r.shape = std::make_unique<btCapsuleShape>(r.radius, length);
            else
                r.shape = std::make_unique<btCapsuleShapeZ>(r.radius, length);
            r.innerRadius = r.radius;
            r.volume = kPi * r.radius * r.radius * (length + 4.0f / 3.0f * r.radius);
            break;
        }
        case Collider::Kind::Convex: {
            const auto& points = static_cast<ConvexCollider&>(c).points();
            r.points = points;
            ok = ok && !points.empty() &&
                 std::all_of(points.begin(), points.end(),
                             [](const Vec3& p) { return is_finite(p); });
            if (!ok)
                break;
            auto hull = std::make_unique<btConvexHullShape>();
            btVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
            for (const Vec3& p : points) {
                const btVector3 q = bt(p * scale);
                hull->addPoint(q, false);
                lo.setMin(q);
                hi.setMax(q);
            }
            const btVector3 ext = (hi - lo) * 0.5f;
            const float inner = std::max(std::min({ext.x(), ext.y(), ext.z()}), 1e-4f);
            // The hull collides with its points rounded by the margin; keep it small.
            hull->setMargin(std::min(0.02f, 0.1f * inner + 1e-4f));
            hull->recalcLocalAabb();
            r.shape = std::move(hull);
            r.innerRadius = inner;
            r.volume = std::max(8.0f * ext.x() * ext.y() * ext.z(), 1e-9f);
            break;
        }
    }
    // Finite fields can still overflow single precision once scaled (a radius of 1e30 on a
    // scale of 1e10), and Bullet would meet infinite bounds; the volume overflows first.
    ok = ok && is_finite(centre) && finite(r.volume);
    if (!ok) {
        r.shape.reset();
        log("physics: collider on '{}' has a non-finite, empty or overflowing shape; it is left "
            "out of the world until its fields are fixed",
            c.game_object().path());
        return;
    }
    r.shape->setUserPointer(&r);
    r.offset = btTransform(btQuaternion::getIdentity(), bt(centre));
    r.valid = true;
}

}  // namespace eng
