// Queries: sphere overlaps tested exactly against each collider's shape, and line casts.

#include "engine/physics/private/physics_impl.h"

#include "engine/core/log.h"

namespace eng {

bool PhysicsWorld::Impl::layer_ok(const ColliderRecord& r, uint32_t mask) {
    return (mask >> r.queryLayer) & 1u;
}

bool PhysicsWorld::Impl::sphere_touches(const ColliderRecord& r, const btTransform& t,
                                        const btVector3& p, float radius) {
    switch (r.kind) {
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
    return collect_overlaps(centre, radius, mask, out, hitTriggers);
}

template <class Hit>
int PhysicsWorld::Impl::collect_overlaps(const Vec3& centre, float radius, uint32_t mask,
                                         std::vector<Hit>& out, bool hitTriggers) {
    out.clear();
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

// A field's pull is asked for in its fixed_update and, inside a fixed step, applied later with
// every other field's in one walk over the bodies (or, for fields that reach few bodies, one
// broadphase query each): each field walking every body on its own costs several walks a step.
// Outside a fixed step it is applied at once. Each body gets the fields' pulls in the order
// they were asked for, as when each field pulled on its own, so the sums come out the same.
void PhysicsWorld::Impl::pull_bodies(const Vec3& centre, float radius, uint32_t mask,
                                     PhysicsWorld::Pull pull, const void* context,
                                     bool hitTriggers) {
    if (!is_finite(centre) || !finite(radius) || radius < 0.0f) {
        log("physics: sphere query with a non-finite centre or radius refused");
        return;
    }
    ensure_synced();
    PullRequest r;
    r.centre = centre;
    r.radius = radius;
    r.mask = mask;
    r.pull = pull;
    r.context = context;
    r.hitTriggers = hitTriggers;
    // While no object has changed since the last sync, each body's object is where the sync
    // or the write-back left it, which its record keeps; otherwise it is read again.
    r.moved = world.change_clock() != syncedAt;
    pulls.push_back(r);
    if (!world.time().in_fixed_step())
        flush_pulls();
}

// The colliders a field reached in its last pull; a field not seen before counts as reaching
// every body.
int PhysicsWorld::Impl::pulls_expected(const PullRequest& r) const {
    for (const PullHistory& h : pullHistory)
        if (h.context == r.context)
            return h.hits;
    return static_cast<int>(inWorld.size());
}

// How many of the body's colliders overlap the field's sphere: the exact test of
// overlap_sphere, a body of many colliders out of the field's reach skipped whole.
int PhysicsWorld::Impl::count_inside(const BodyRecord& b, const PullRequest& r) const {
    const btVector3 c = bt(r.centre);
    const float radius = r.radius;
    const btTransform& t = b.body->getWorldTransform();
    int n = 0;
    if (b.sphere) {
        const float reach = radius + b.sphereRadius;
        n = ((r.mask >> b.sphereLayer) & 1u) && (c - t.getOrigin()).length2() <= reach * reach;
    } else if (const float d2 = (c - t.getOrigin()).length2();
               d2 <= square(radius + b.reach * 1.001f + 1e-3f)) {
        // A body whose every collider lies well inside the sphere (a craft deep in a field)
        // overlaps it with each: no shape needs its exact test. The margin keeps the answer
        // that of the exact tests, whose rounding is far smaller.
        const btVector3& o = t.getOrigin();
        const float scale = radius + std::abs(c.x()) + std::abs(c.y()) + std::abs(c.z()) +
                            std::abs(o.x()) + std::abs(o.y()) + std::abs(o.z());
        const float inner = radius - b.reach * 1.001f - 1e-3f - 1e-5f * scale;
        const bool wellInside = inner > 0.0f && d2 <= inner * inner;
        if (wellInside && b.childrenLayer >= 0) {
            n = ((r.mask >> b.childrenLayer) & 1u) ? static_cast<int>(b.children.size()) : 0;
        } else {
            for (const ColliderRecord* k : b.children)
                n += layer_ok(*k, r.mask) &&
                     (wellInside || sphere_touches(*k, t * k->local, c, radius));
        }
    }
    if (b.hasTriggers) {
        for (const ColliderRecord* k : b.colliders)
            if (k->inWorld && (!k->trigger || r.hitTriggers) && layer_ok(*k, r.mask) &&
                sphere_touches(*k, k->object->getWorldTransform(), c, radius))
                ++n;
    }
    return n;
}

// Every field's pull in one walk over the world's bodies: what a sphere query per field and a
// force per hit do, without the broadphase, and without reading a body's component and
// object for each field again.
void PhysicsWorld::Impl::walk_pulls(std::vector<PullRequest>& requests) {
    for (size_t i = 0; i < inWorld.size(); ++i) {
        BodyRecord& b = *inWorld[i];
        if (!b.inBullet)
            continue;
        RigidBody& rb = *b.owner;
        const btVector3& origin = b.body->getWorldTransform().getOrigin();
        for (PullRequest& r : requests) {
            int n;
            if (b.sphere && !b.hasTriggers) {
                // The common body, tested here in line.
                const float reach = r.radius + b.sphereRadius;
                n = ((r.mask >> b.sphereLayer) & 1u) &&
                    (bt(r.centre) - origin).length2() <= reach * reach;
            } else {
                n = count_inside(b, r);
            }
            if (n == 0)
                continue;
            r.hits += n;
            const Vec3 a = r.pull(r.context, (r.moved ? rb.position() : b.lastPos) - r.centre);
            if (!finite(a)) {
                for (int k = 0; k < n; ++k)
                    rb.add_force(a, ForceMode::Acceleration);  // refused, with its log line
                continue;
            }
            // The flag the body has in the world is the component's own unless it was set
            // since.
            const bool kinematic = b.fieldsSet ? rb.is_kinematic() : b.appliedKinematic;
            const float inverseMass = b.body->getInvMass();
            if (kinematic || !(inverseMass > 0.0f))
                continue;
            const btVector3 f = bt(a) / inverseMass;
            for (int k = 0; k < n; ++k)
                b.body->applyCentralForce(f);
        }
    }
}

// A field reaching a few bodies (a moon's, far from the crowd) asks the broadphase.
void PhysicsWorld::Impl::query_pull(PullRequest& r) {
    // The world is as the pulls found it when they were asked for: no sync in between.
    collect_overlaps(r.centre, r.radius, r.mask, pullHits, r.hitTriggers);
    for (const OverlapHit& h : pullHits) {
        if (!h.body)
            continue;
        ++r.hits;
        const Vec3 p = r.moved ? h.body->position() : h.body->record_->lastPos;
        h.body->add_force(r.pull(r.context, p - r.centre), ForceMode::Acceleration);
    }
}

// The walk costs a few tests per body whichever fields take part; a query costs much more per
// collider it finds. So the fields walk together unless, by their last pulls, they reach
// under an eighth of the bodies between them. The choice rests on the bodies the fields
// reached, not on how far the world's bodies spread: a few strays far out change nothing.
void PhysicsWorld::Impl::apply_pulls() {
    // Taken out first: a pull that adds a force (a refused one) must not apply them again.
    std::swap(pulls, pullsApplying);
    pulls.clear();
    std::vector<PullRequest>& requests = pullsApplying;
    long long expected = 0;
    for (const PullRequest& r : requests)
        expected += pulls_expected(r);
    const bool walk = settings.broadphase != PhysicsSettings::Broadphase::Tree ||
                      8 * expected >= static_cast<long long>(inWorld.size());
    if (walk) {
        walk_pulls(requests);
    } else {
        for (PullRequest& r : requests)
            query_pull(r);
    }
    for (const PullRequest& r : requests) {
        pullCount += r.hits;
        auto h = std::find_if(pullHistory.begin(), pullHistory.end(),
                              [&](const PullHistory& e) { return e.context == r.context; });
        if (h != pullHistory.end()) {
            h->hits = r.hits;
        } else {
            // Fields come and go with stages; a long list of gone ones is dropped whole.
            if (pullHistory.size() >= 64)
                pullHistory.clear();
            pullHistory.push_back({r.context, r.hits});
        }
    }
    requests.clear();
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
