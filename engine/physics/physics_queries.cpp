// Queries: sphere overlaps tested exactly against each collider's shape, and line casts.

#include "engine/physics/private/physics_impl.h"

#include "engine/core/log.h"

namespace eng {

bool PhysicsWorld::Impl::layer_ok(const ColliderRecord& r, uint32_t mask) {
    return (mask >> r.queryLayer) & 1u;
}

bool PhysicsWorld::Impl::sphere_touches(const ColliderRecord& r, const btTransform& t,
                                        const btVector3& p, float radius) {
    switch (r.owner->kind()) {
        case Collider::Kind::Sphere: {
            const float reach = radius + r.radius;
            return (p - t.getOrigin()).length2() <= reach * reach;
        }
        case Collider::Kind::Box: {
            const btVector3 q = t.invXform(p);
            btVector3 closest = q;
            closest.setMax(-r.half);
            closest.setMin(r.half);
            return (q - closest).length2() <= radius * radius;
        }
        case Collider::Kind::Capsule: {
            btVector3 q = t.invXform(p);
            btVector3 onSegment(0, 0, 0);
            onSegment[r.axis] = std::clamp(q[r.axis], -r.halfSegment, r.halfSegment);
            const float reach = radius + r.radius;
            return (q - onSegment).length2() <= reach * reach;
        }
        case Collider::Kind::Convex: {
            btGjkEpaSolver2::sResults result;
            const float d = btGjkEpaSolver2::SignedDistance(
                p, radius, static_cast<const btConvexShape*>(r.shape.get()), t, result);
            return d <= 0.0f;
        }
    }
    return false;
}

namespace {
void add_hit(std::vector<Collider*>& out, Collider* c, RigidBody*) {
    out.push_back(c);
}
void add_hit(std::vector<OverlapHit>& out, Collider* c, RigidBody* b) {
    out.push_back({c, b});
}
}  // namespace

template <class Hit>
int PhysicsWorld::Impl::overlap_sphere(const Vec3& centre, float radius, uint32_t mask,
                                       std::vector<Hit>& out, bool hitTriggers) {
    out.clear();
    if (!is_finite(centre) || !finite(radius) || radius < 0.0f) {
        log("physics: sphere query with a non-finite centre or radius refused");
        return 0;
    }
    ensure_synced();
    const btVector3 c = bt(centre);
    const btVector3 e(radius, radius, radius);
    candidates.clear();
    broadphase->aabbTest(c - e, c + e, collector);
    for (const btCollisionObject* o : candidates) {
        const ProxyInfo* info = info_of(o);
        if (!info)
            continue;
        if (info->isBody) {
            const auto& b = *static_cast<const BodyRecord*>(info);
            if (b.sphere) {
                const float reach = radius + b.sphereRadius;
                if (((mask >> b.sphereLayer) & 1u) &&
                    (c - o->getWorldTransform().getOrigin()).length2() <= reach * reach)
                    add_hit(out, b.sphere->owner, b.owner);
                continue;
            }
            const btTransform& t = o->getWorldTransform();
            for (ColliderRecord* r : b.children)
                if (layer_ok(*r, mask) && sphere_touches(*r, t * r->local, c, radius))
                    add_hit(out, r->owner, b.owner);
        } else {
            const auto& r = *static_cast<const ColliderRecord*>(info);
            if ((!r.trigger || hitTriggers) && layer_ok(r, mask) &&
                sphere_touches(r, o->getWorldTransform(), c, radius))
                add_hit(out, r.owner, r.body ? r.body->owner : nullptr);
        }
    }
    return static_cast<int>(out.size());
}

template int PhysicsWorld::Impl::overlap_sphere(const Vec3&, float, uint32_t,
                                                std::vector<Collider*>&, bool);
template int PhysicsWorld::Impl::overlap_sphere(const Vec3&, float, uint32_t,
                                                std::vector<OverlapHit>&, bool);

namespace {
float square(float x) {
    return x * x;
}
}  // namespace

// Whether the box around a sphere query is under an eighth of the box around everything in
// the tree broadphase: then the tree walk visits few bodies, and is the faster way to them.
bool PhysicsWorld::Impl::small_query(float radius) const {
    if (settings.broadphase != PhysicsSettings::Broadphase::Tree)
        return false;
    const auto& tree = static_cast<const btDbvtBroadphase&>(*broadphase);
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    bool any = false;
    for (const btDbvt& set : tree.m_sets) {
        if (!set.m_root)
            continue;
        lo.setMin(set.m_root->volume.Mins());
        hi.setMax(set.m_root->volume.Maxs());
        any = true;
    }
    if (!any)
        return false;
    const btVector3 extent = hi - lo;
    const double everything = double(extent.x()) * extent.y() * extent.z();
    const double box = 8.0 * double(radius) * radius * radius;
    return 8.0 * box < everything;
}

// The same colliders as overlap_sphere, counted per body from the list of bodies in the world:
// a field that reaches most of the world would otherwise walk the whole broadphase tree and
// then every hit's component and object again for its position.
int PhysicsWorld::Impl::pull_bodies(const Vec3& centre, float radius, uint32_t mask,
                                    PhysicsWorld::Pull pull, const void* context,
                                    bool hitTriggers) {
    if (!is_finite(centre) || !finite(radius) || radius < 0.0f) {
        log("physics: sphere query with a non-finite centre or radius refused");
        return 0;
    }
    ensure_synced();
    // While no object has changed since the last sync, each body's object is where the sync
    // or the write-back left it, which its record keeps; otherwise it is read again.
    const bool moved = world.change_clock() != syncedAt;
    const btVector3 c = bt(centre);
    int pulls = 0;
    if (small_query(radius)) {
        // A field reaching a small part of the world (a moon's) asks the broadphase.
        overlap_sphere(centre, radius, mask, pullHits, hitTriggers);
        for (const OverlapHit& h : pullHits) {
            if (!h.body)
                continue;
            ++pulls;
            const Vec3 p = moved ? h.body->position() : h.body->record_->lastPos;
            h.body->add_force(pull(context, p - centre), ForceMode::Acceleration);
        }
        return pulls;
    }
    for (size_t i = 0; i < inWorld.size(); ++i) {
        BodyRecord& b = *inWorld[i];
        if (!b.inBullet)
            continue;
        const btTransform& t = b.body->getWorldTransform();
        int n = 0;
        if (b.sphere) {
            const float reach = radius + b.sphereRadius;
            n = ((mask >> b.sphereLayer) & 1u) && (c - t.getOrigin()).length2() <= reach * reach;
        } else if ((c - t.getOrigin()).length2() <= square(radius + b.reach * 1.001f + 1e-3f)) {
            for (const ColliderRecord* r : b.children)
                n += layer_ok(*r, mask) && sphere_touches(*r, t * r->local, c, radius);
        }
        if (b.hasTriggers) {
            for (const ColliderRecord* r : b.colliders)
                if (r->inWorld && (!r->trigger || hitTriggers) && layer_ok(*r, mask) &&
                    sphere_touches(*r, r->object->getWorldTransform(), c, radius))
                    ++n;
        }
        if (n == 0)
            continue;
        pulls += n;
        RigidBody& rb = *b.owner;
        const Vec3 a = pull(context, (moved ? rb.position() : b.lastPos) - centre);
        if (!finite(a)) {
            for (int k = 0; k < n; ++k)
                rb.add_force(a, ForceMode::Acceleration);  // refused, with its log line
            continue;
        }
        // The flag the body has in the world is the component's own unless it was set since.
        const bool kinematic = b.fieldsSet ? rb.is_kinematic() : b.appliedKinematic;
        const float inverseMass = b.body->getInvMass();
        if (kinematic || !(inverseMass > 0.0f))
            continue;
        const btVector3 f = bt(a) / inverseMass;
        for (int k = 0; k < n; ++k)
            b.body->applyCentralForce(f);
    }
    return pulls;
}

struct PhysicsWorld::Impl::RayCallback : btCollisionWorld::RayResultCallback {
    uint32_t mask = 0;
    bool hitTriggers = true;
    const Impl* impl = nullptr;
    ColliderRecord* hit = nullptr;
    btVector3 normal{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ProxyInfo* info =
            info_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!info)
            return false;
        if (info->isBody)
            return true;  // children are tested one by one below
        const auto& r = *static_cast<const ColliderRecord*>(info);
        return (!r.trigger || hitTriggers) && impl->layer_ok(r, mask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorld) override {
        const int index = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
        ColliderRecord* r = collider_of(result.m_collisionObject, index);
        if (!r || (r->trigger && !hitTriggers) || !impl->layer_ok(*r, mask) ||
            result.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = normalInWorld ? result.m_hitNormalLocal
                               : result.m_collisionObject->getWorldTransform().getBasis() *
                                     result.m_hitNormalLocal;
        hit = r;
        return result.m_hitFraction;
    }
};

bool PhysicsWorld::Impl::line_cast(const Vec3& start, const Vec3& end, uint32_t mask,
                                   RaycastHit* out, bool hitTriggers) {
    if (!is_finite(start) || !is_finite(end)) {
        log("physics: line cast with a non-finite end refused");
        return false;
    }
    ensure_synced();
    RayCallback cb;
    cb.mask = mask;
    cb.hitTriggers = hitTriggers;
    cb.impl = this;
    const btVector3 from = bt(start), to = bt(end);
    dynamics->rayTest(from, to, cb);
    if (!cb.hit)
        return false;
    if (out) {
        out->collider = cb.hit->owner;
        const btVector3 p = from.lerp(to, cb.m_closestHitFraction);
        out->point = to_vec(p);
        out->normal = to_vec(cb.normal.length2() > 0 ? cb.normal.normalized() : cb.normal);
        out->distance = (p - from).length();
    }
    return true;
}

}  // namespace eng
