// The physics world over Bullet: the only file that sees Bullet types.
//
// Ownership: the physics world owns one record per awoken collider and body; the component
// holds a pointer to its record. A body record owns its btRigidBody and compound shape; a
// collider record owns its scaled shape and, when it stands alone (a static collider, or a
// trigger on a body), its own collision object.
//
// A body with exactly one solid collider centred on its own object uses that collider's
// shape directly: Bullet's convex-convex paths are faster than the compound ones, allocate
// nothing when pairs form, and continuous collision detection only works on convex shapes.
// Any other body gets a compound of its solid colliders. Triggers on a body are separate
// collision objects that follow the body, because Bullet's contact response is per object,
// not per compound child.

#include "engine/physics/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace eng {
namespace physics_detail {

// What the broadphase filter, the queries and the contact walk need of a collision object;
// every collision object's user pointer points at one.
struct ProxyInfo {
    bool refusedLogged = false;  // the full world refused it and said so once
    int layer = 0;
    int bodyId = -1;       // -1 for a static collider; a body and its triggers share one id
    bool dynamic = false;  // part of a non-kinematic body
    bool trigger = false;
    bool isBody = false;  // a BodyRecord, else a ColliderRecord
};

// The fields a collider's shape is built from, compared each step to notice changes.
struct ShapeParams {
    float v[10] = {};  // shape-specific values, then the scaled centre
    Vec3 scale{1.0f};
    bool trigger = false;
    bool operator==(const ShapeParams& o) const {
        return std::memcmp(v, o.v, sizeof v) == 0 &&
               std::memcmp(&scale, &o.scale, sizeof scale) == 0 && trigger == o.trigger;
    }
};

struct BodyRecord;

struct ColliderRecord : ProxyInfo {
    Collider* owner = nullptr;
    size_t index = 0;  // in Impl::colliders
    bool enabled = false;
    bool valid = false;    // the fields give a usable shape
    bool pending = false;  // waiting in Impl::pending for a body to bind to
    int queryLayer = 0;    // the collider's object's layer, as of the last scene sync
    BodyRecord* body = nullptr;
    ShapeParams params;
    std::vector<Vec3> points;  // a hull's points as last built
    std::unique_ptr<btCollisionShape> shape;
    btTransform offset = btTransform::getIdentity();  // shape frame in the collider object's frame
    btTransform local = btTransform::getIdentity();   // shape frame in the body's frame
    // Exact query data, scale applied.
    float radius = 0.0f;
    btVector3 half{0, 0, 0};   // box half extents
    float halfSegment = 0.0f;  // capsule: half the distance between the cap centres
    int axis = 1;
    float innerRadius = 0.0f;
    float volume = 0.0f;
    // The collider's own collision object when it stands alone.
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
    size_t staticIndex = 0;  // in Impl::statics, for a static collider in the world
    Vec3 lastPos{0.0f};
    Quat lastRot = identity_rotation();
};

struct BodyRecord : ProxyInfo {
    RigidBody* owner = nullptr;
    size_t index = 0;  // in Impl::bodies
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderRecord*> colliders;  // bound, enabled colliders
    std::vector<ColliderRecord*> children;   // solid colliders: compound child index -> collider
    bool direct = false;                     // the body uses children[0]'s shape itself
    bool inWorld = false;                    // enabled: listed in Impl::inWorld
    bool inBullet = false;  // added to the Bullet world (off while its shape is rebuilt)
    size_t worldIndex = 0;  // in Impl::inWorld
    bool dirty = false;     // colliders changed: rebuild the shape before the next step
    Vec3 lastPos{0.0f};
    Quat lastRot = identity_rotation();
    float appliedMass = -1.0f, appliedDrag = -1.0f, appliedAngularDrag = -1.0f, appliedStep = 0.0f;
    bool appliedKinematic = false;
    bool hasMovePosition = false, hasMoveRotation = false;
    Vec3 movePosition{0.0f};
    Quat moveRotation = identity_rotation();
    btVector3 preStepVelocity{0, 0, 0};
};

}  // namespace physics_detail

using physics_detail::BodyRecord;
using physics_detail::ColliderRecord;
using physics_detail::ProxyInfo;
using physics_detail::ShapeParams;

namespace {

btVector3 bt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 to_vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat to_quat(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
btTransform pose(const Vec3& p, const Quat& q) {
    return btTransform(bt(q), bt(p));
}

bool finite(float f) {
    return std::isfinite(f);
}
bool finite(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    const btQuaternion q = t.getRotation();
    return finite(o.x()) && finite(o.y()) && finite(o.z()) && finite(q.x()) && finite(q.y()) &&
           finite(q.z()) && finite(q.w());
}

const ProxyInfo* info_of(const btCollisionObject* o) {
    return o ? static_cast<const ProxyInfo*>(o->getUserPointer()) : nullptr;
}

// Key of a live object for the contact sets: slot and generation, so a slot reused by a
// new collider never matches an old pair.
uint64_t handle_key(const Object& o) {
    const uint32_t slot = o.handle_slot();
    return (uint64_t(slot) << 32) | detail::HandleTable::generation(slot);
}

// Nearest live RigidBody on the collider's object or above.
RigidBody* nearest_body(const Collider& c) {
    return c.game_object().get_component_in_parent<RigidBody>();
}

bool near_transform(const btTransform& a, const btTransform& b) {
    const float e = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > e * e)
        return false;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1.0f) < 1e-6f;
}

bool is_identity(const btTransform& t) {
    return near_transform(t, btTransform::getIdentity());
}

// Bitwise equality for change detection: a NaN field compares equal to itself, so a bad
// value is reported once, not every step.
bool same(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same(const Quat& a, const Quat& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Bullet damping coefficient that makes one step of length dt multiply the velocity by
// 1 / (1 + drag x dt): Bullet applies v *= (1 - d)^dt.
float damping_for(float drag, float dt) {
    if (!(drag > 0.0f) || !(dt > 0.0f))
        return 0.0f;
    return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
}

float sanitized_mass(float m) {
    return std::isfinite(m) && m > 1e-7f ? m : 1e-7f;
}

}  // namespace

// Pairs the broadphase may make: never two parts of one body, never two triggers, never two
// things without a dynamic body between them (a trigger on any body still meets statics),
// and only layers the matrix lets touch.
struct LayerFilter : btOverlapFilterCallback {
    const std::array<uint32_t, 32>* matrix = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ProxyInfo* a = info_of(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ProxyInfo* b = info_of(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) {
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
        }
        if (a->bodyId >= 0 && a->bodyId == b->bodyId)
            return false;
        if (a->trigger && b->trigger)
            return false;
        const bool anyDynamic = a->dynamic || b->dynamic;
        const bool anyBody = a->bodyId >= 0 || b->bodyId >= 0;
        if (!anyDynamic && !((a->trigger || b->trigger) && anyBody))
            return false;
        return ((*matrix)[a->layer] >> b->layer) & 1u;
    }
};

// Bullet's dynamics world, except that the list of predictive contacts keeps its memory from
// step to step (Bullet's own frees it every step, one heap allocation per step with any
// continuous-collision hit).
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_predictiveManifolds.size(); ++i)
            m_dispatcher1->releaseManifold(m_predictiveManifolds[i]);
        m_predictiveManifolds.resizeNoInitialize(0);
        if (m_nonStaticRigidBodies.size() > 0)
            createPredictiveContactsInternal(&m_nonStaticRigidBodies[0],
                                             m_nonStaticRigidBodies.size(), timeStep);
    }
};

// Bullet's solver, except that its working arrays grow by doubling: Bullet sizes several of
// them to exactly what a step needs, so every step with a few more touching bodies than
// ever before would allocate again.
class Solver : public btSequentialImpulseConstraintSolver {
public:
    // Room for a game-sized crowd (a thousand bodies touching) from the start.
    Solver() {
        room(m_tmpSolverBodyPool, 1024);
        room(m_tmpSolverContactConstraintPool, 2048);
        room(m_tmpSolverContactFrictionConstraintPool, 4096);
        room(m_orderTmpConstraintPool, 4096);
        room(m_orderFrictionConstraintPool, 4096);
    }

protected:
    template <class A>
    static void room(A& array, int n) {
        if (array.capacity() < n)
            array.reserve(std::max(n, array.capacity() * 2));
    }
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                          btPersistentManifold** manifolds, int numManifolds,
                                          btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info,
                                          btIDebugDraw* debug) override {
        int points = 0;
        for (int i = 0; i < numManifolds; ++i)
            points += manifolds[i]->getNumContacts();
        room(m_tmpSolverBodyPool, numBodies + 1);
        room(m_tmpSolverContactConstraintPool, points);
        room(m_tmpSolverContactFrictionConstraintPool, 2 * points);
        room(m_orderTmpConstraintPool, 2 * points);
        room(m_orderFrictionConstraintPool, 2 * points);
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
    }
};

// Broadphase box query into a reused list.
struct BoxCollector : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

struct PhysicsWorld::Impl {
    struct Touch {
        uint64_t a = 0, b = 0;  // handle keys, a < b
        const btPersistentManifold* manifold = nullptr;
        int point = 0;
        bool swapped = false;  // a is the manifold's body 1
        bool near = false;     // only points a little apart: keeps a touching pair, starts none
        bool operator<(const Touch& o) const {
            if (a != o.a)
                return a < o.a;
            if (b != o.b)
                return b < o.b;
            return near < o.near;
        }
        bool same_pair(const Touch& o) const { return a == o.a && b == o.b; }
    };
    struct NewContact {
        Ref<Collider> ref[2];
        Collider* collider[2] = {};
        RigidBody* body[2] = {};
        GameObject* bodyObject[2] = {};
        GameObject* colliderObject[2] = {};
        Vec3 velocity[2]{Vec3(0.0f), Vec3(0.0f)};
        Vec3 point{0.0f};
        Vec3 normalOn0{0.0f};  // from side 1 toward side 0
        bool trigger = false;
    };

    World& world;
    PhysicsSettings settings;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<btBroadphaseInterface> broadphase;
    Solver solver;
    std::unique_ptr<DynamicsWorld> dynamics;
    LayerFilter filter;
    std::array<uint32_t, 32> matrix;
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    float step = 0.02f;  // the last fixed step, for drag
    int nextBodyId = 0;
    int objectsInWorld = 0;
    // Queries bring the physics world up to date with the scene once after each step and
    // each frame start, so the first query sees what game code changed since.
    bool synced = false;

    std::vector<std::unique_ptr<ColliderRecord>> colliders;  // every awoken collider
    std::vector<std::unique_ptr<BodyRecord>> bodies;         // every awoken body
    std::vector<BodyRecord*> inWorld;                        // bodies in the world
    std::vector<ColliderRecord*> statics;                    // static colliders in the world
    std::vector<ColliderRecord*> pending;                    // colliders waiting to bind
    std::vector<ColliderRecord*> pendingScratch;

    // Reused buffers: nothing here allocates once they are large enough.
    std::vector<const btCollisionObject*> candidates;
    BoxCollector collector;
    std::vector<Touch> touching, previous;
    std::vector<NewContact> fresh;

    static btDefaultCollisionConstructionInfo pools(const PhysicsSettings& s) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = std::max(s.pairPoolSize, 64);
        info.m_defaultMaxCollisionAlgorithmPoolSize = std::max(s.pairPoolSize, 64);
        return info;
    }

    Impl(World& w, const PhysicsSettings& s) : world(w), settings(s), config(pools(s)) {
        matrix.fill(0xffffffffu);
        if (settings.broadphase == PhysicsSettings::Broadphase::AxisSweep) {
            const float h = settings.worldHalfExtent;
            broadphase = std::make_unique<bt32BitAxisSweep3>(
                btVector3(-h, -h, -h), btVector3(h, h, h),
                static_cast<unsigned>(std::max(settings.maxObjects, 16)), nullptr, false);
        } else {
            auto tree = std::make_unique<btDbvtBroadphase>();
            // A moving body's leaf is stretched along its motion by three times its own half
            // size, so it is re-inserted every few steps instead of every step: measured a
            // third faster at 1,000 bodies and 16,000 (more stretch makes too many pairs).
            tree->setVelocityPrediction(3.0f);
            broadphase = std::move(tree);
        }
        filter.matrix = &matrix;
        broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        dynamics = std::make_unique<DynamicsWorld>(&dispatcher, broadphase.get(), &solver, &config);
        dynamics->setGravity(bt(gravity));
        // Statics are placed by hand when they move; bodies never sleep, so they update anyway.
        dynamics->setForceUpdateAllAabbs(false);
        collector.out = &candidates;
        // Room for a busy step up front, so the first contacts and queries do not grow them.
        candidates.reserve(1024);
        touching.reserve(256);
        previous.reserve(256);
        fresh.reserve(64);
    }

    ~Impl() {
        for (auto& c : colliders) {
            remove_standalone(*c);
            c->owner->record_ = nullptr;
            c->owner->physics_ = nullptr;
        }
        for (auto& b : bodies) {
            if (b->inBullet)
                dynamics->removeRigidBody(b->body.get());
            b->owner->record_ = nullptr;
            b->owner->physics_ = nullptr;
        }
        colliders.clear();
        bodies.clear();
    }

    // ---- shapes ------------------------------------------------------------------------

    static ShapeParams params_of(const Collider& c, const Vec3& scale) {
        ShapeParams p;
        p.scale = scale;
        p.trigger = c.isTrigger;
        switch (c.kind()) {
            case Collider::Kind::Sphere:
                p.v[0] = static_cast<const SphereCollider&>(c).radius;
                break;
            case Collider::Kind::Box: {
                const Vec3& s = static_cast<const BoxCollider&>(c).size;
                p.v[0] = s.x, p.v[1] = s.y, p.v[2] = s.z;
                break;
            }
            case Collider::Kind::Capsule: {
                const auto& k = static_cast<const CapsuleCollider&>(c);
                p.v[0] = k.radius, p.v[1] = k.height, p.v[2] = static_cast<float>(k.direction);
                break;
            }
            case Collider::Kind::Convex:
                p.v[0] = static_cast<float>(static_cast<const ConvexCollider&>(c).points.size());
                break;
        }
        p.v[7] = c.center.x, p.v[8] = c.center.y, p.v[9] = c.center.z;
        return p;
    }

    static bool same_points(const ColliderRecord& r) {
        return r.owner->kind() != Collider::Kind::Convex ||
               static_cast<const ConvexCollider*>(r.owner)->points == r.points;
    }

    // Builds the scaled shape and the exact-query data from the collider's fields.
    void build_shape(ColliderRecord& r) {
        Collider& c = *r.owner;
        const Vec3 scale = c.game_object().lossy_scale();
        r.params = params_of(c, scale);
        r.trigger = c.isTrigger;
        r.shape.reset();
        r.valid = false;
        const Vec3 s = glm::abs(scale);
        bool ok = is_finite(scale) && is_finite(c.center);
        const Vec3 centre = c.center * scale;
        switch (c.kind()) {
            case Collider::Kind::Sphere: {
                const float radius = static_cast<SphereCollider&>(c).radius;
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
                const Vec3 size = static_cast<BoxCollider&>(c).size;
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
                ok = ok && finite(k.radius) && finite(k.height);
                if (!ok)
                    break;
                r.axis = std::clamp(k.direction, 0, 2);
                const float cross = std::max(s[(r.axis + 1) % 3], s[(r.axis + 2) % 3]);
                r.radius = std::max(std::abs(k.radius) * cross, 1e-4f);
                r.halfSegment = std::max(0.0f, std::abs(k.height) * s[r.axis] * 0.5f - r.radius);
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
                const auto& points = static_cast<ConvexCollider&>(c).points;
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
        if (!ok) {
            log("physics: collider on '{}' has a non-finite or empty shape; it is left out of the "
                "world until its fields are fixed",
                c.game_object().path());
            return;
        }
        r.shape->setUserPointer(&r);
        r.offset = btTransform(btQuaternion::getIdentity(), bt(centre));
        r.valid = true;
    }

    // ---- standalone collision objects (static colliders, triggers on bodies) ------------

    void add_object(btCollisionObject* o) {
        dynamics->addCollisionObject(o, btBroadphaseProxy::DefaultFilter,
                                     btBroadphaseProxy::AllFilter);
        ++objectsInWorld;
    }
    void remove_object(btCollisionObject* o) {
        dynamics->removeCollisionObject(o);
        --objectsInWorld;
    }
    bool room_for_one_more(ProxyInfo& who, const GameObject& o) {
        if (settings.broadphase != PhysicsSettings::Broadphase::AxisSweep ||
            objectsInWorld + 2 < settings.maxObjects) {
            who.refusedLogged = false;
            return true;
        }
        if (!who.refusedLogged)
            log("physics: the world is full ({} objects); '{}' is left out", objectsInWorld,
                o.path());
        who.refusedLogged = true;
        return false;
    }

    void remove_standalone(ColliderRecord& r) {
        if (r.inWorld) {
            remove_object(r.object.get());
            r.inWorld = false;
            if (r.bodyId < 0) {
                ColliderRecord* last = statics.back();
                statics[r.staticIndex] = last;
                last->staticIndex = r.staticIndex;
                statics.pop_back();
            }
        }
        r.object.reset();
    }

    btTransform collider_object_pose(const ColliderRecord& r, Vec3* p = nullptr,
                                     Quat* q = nullptr) {
        const GameObject& o = r.owner->game_object();
        const Vec3 pos = o.position();
        const Quat rot = o.rotation();
        if (p)
            *p = pos;
        if (q)
            *q = rot;
        return pose(pos, rot);
    }

    void make_static(ColliderRecord& r) {
        remove_standalone(r);
        r.body = nullptr;
        r.bodyId = -1;
        r.dynamic = false;
        if (!r.valid || !room_for_one_more(r, r.owner->game_object()))
            return;
        r.layer = r.owner->game_object().layer();
        r.object = std::make_unique<btCollisionObject>();
        r.object->setCollisionShape(r.shape.get());
        r.object->setUserPointer(static_cast<ProxyInfo*>(&r));
        r.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                    (r.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        r.object->setWorldTransform(collider_object_pose(r, &r.lastPos, &r.lastRot) * r.offset);
        r.object->setActivationState(ISLAND_SLEEPING);
        add_object(r.object.get());
        r.inWorld = true;
        r.staticIndex = statics.size();
        statics.push_back(&r);
    }

    // ---- bodies ------------------------------------------------------------------------

    btTransform body_pose(const BodyRecord& b) { return b.body->getWorldTransform(); }

    void place_triggers(BodyRecord& b) {
        const btTransform t = body_pose(b);
        for (ColliderRecord* c : b.colliders) {
            if (!c->object)
                continue;
            c->object->setWorldTransform(t * c->local);
            if (c->inWorld)
                dynamics->updateSingleAabb(c->object.get());
        }
    }

    // Rebuilds the body's shape, mass, damping and trigger objects from its bound colliders.
    // The body leaves the world while this runs, so Bullet forgets its old pairs.
    void rebuild(BodyRecord& b) {
        b.dirty = false;
        RigidBody& rb = *b.owner;
        GameObject& bo = rb.game_object();
        detach(b);

        const btTransform bodyPose = pose(bo.position(), bo.rotation());
        const btTransform inverse = bodyPose.inverse();
        b.children.clear();
        while (b.compound->getNumChildShapes() > 0)
            b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
        for (ColliderRecord* c : b.colliders) {
            c->bodyId = b.bodyId;
            c->dynamic = !rb.isKinematic;
            const GameObject& co = c->owner->game_object();
            c->local = &co == &bo ? c->offset : inverse * collider_object_pose(*c) * c->offset;
            if (c->valid && !c->trigger)
                b.children.push_back(c);
        }
        b.direct = b.children.size() == 1 && is_identity(b.children[0]->local);
        btCollisionShape* shape = &b.empty;
        if (b.direct) {
            shape = b.children[0]->shape.get();
        } else if (!b.children.empty()) {
            for (ColliderRecord* c : b.children)
                b.compound->addChildShape(c->local, c->shape.get());
            b.compound->recalculateLocalAabb();
            shape = b.compound.get();
        }
        b.body->setCollisionShape(shape);
        apply_mass(b);

        // Triggers stand alone and follow the body.
        for (ColliderRecord* c : b.colliders) {
            const bool wantObject = c->valid && c->trigger;
            if (!wantObject) {
                remove_standalone(*c);
                continue;
            }
            if (!c->object) {
                c->object = std::make_unique<btCollisionObject>();
                c->object->setUserPointer(static_cast<ProxyInfo*>(c));
                c->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
                c->object->setActivationState(DISABLE_DEACTIVATION);
            }
            c->object->setCollisionShape(c->shape.get());
            c->layer = c->owner->game_object().layer();
            c->object->setWorldTransform(bodyPose * c->local);
        }
        if (b.inWorld)
            attach(b);
    }

    void apply_mass(BodyRecord& b) {
        RigidBody& rb = *b.owner;
        btRigidBody& body = *b.body;
        b.appliedMass = rb.mass;
        b.appliedKinematic = rb.isKinematic;
        b.dynamic = !rb.isKinematic;
        if (rb.isKinematic) {
            body.setMassProps(0.0f, btVector3(0, 0, 0));
            body.setCollisionFlags(
                (body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setCcdMotionThreshold(0.0f);
        } else {
            const float m = sanitized_mass(rb.mass);
            if (!(std::isfinite(rb.mass) && rb.mass > 0.0f))
                log("physics: body on '{}' has mass {}; using {}", rb.game_object().path(), rb.mass,
                    m);
            btVector3 inertia(0.4f * m, 0.4f * m, 0.4f * m);
            if (b.direct) {
                b.children[0]->shape->calculateLocalInertia(m, inertia);
            } else if (!b.children.empty()) {
                // Mass shared by volume; each child's inertia moved to the body's origin.
                float total = 0.0f;
                for (ColliderRecord* c : b.children)
                    total += c->volume;
                btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
                for (ColliderRecord* c : b.children) {
                    const float mi = total > 0.0f ? m * c->volume / total : m / b.children.size();
                    btVector3 ii;
                    c->shape->calculateLocalInertia(mi, ii);
                    const btMatrix3x3& r = c->local.getBasis();
                    const btMatrix3x3 diag(ii.x(), 0, 0, 0, ii.y(), 0, 0, 0, ii.z());
                    const btMatrix3x3 rotated = r * diag * r.transpose();
                    const btVector3 d = c->local.getOrigin();
                    const float dd = d.dot(d);
                    const btMatrix3x3 shift(dd - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),
                                            -d.y() * d.x(), dd - d.y() * d.y(), -d.y() * d.z(),
                                            -d.z() * d.x(), -d.z() * d.y(), dd - d.z() * d.z());
                    for (int i = 0; i < 3; ++i)
                        sum[i] += rotated[i] + shift[i] * mi;
                }
                inertia = btVector3(sum[0][0], sum[1][1], sum[2][2]);
                inertia.setMax(btVector3(1e-9f, 1e-9f, 1e-9f));
            }
            body.setMassProps(m, inertia);
            body.setCollisionFlags(
                body.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
            body.setGravity(bt(gravity));
            // Continuous collision for a fast body: sweep a sphere a little inside its shape
            // whenever it moves more than its inner diameter in one step. Slower, a body
            // cannot pass through another its own size between two steps without overlapping
            // it in one of them; at one radius most orbiting bodies would sweep every step.
            if (b.direct) {
                const float inner = b.children[0]->innerRadius;
                body.setCcdMotionThreshold(2.0f * inner);
                body.setCcdSweptSphereRadius(0.8f * inner);
            } else {
                body.setCcdMotionThreshold(0.0f);
            }
        }
        body.updateInertiaTensor();
        apply_damping(b);
    }

    void apply_damping(BodyRecord& b) {
        RigidBody& rb = *b.owner;
        b.appliedDrag = rb.drag;
        b.appliedAngularDrag = rb.angularDrag;
        b.appliedStep = step;
        b.body->setDamping(damping_for(rb.drag, step), damping_for(rb.angularDrag, step));
    }

    // Into and out of the Bullet world, with the body's trigger objects.
    void attach(BodyRecord& b) {
        b.layer = b.owner->game_object().layer();
        if (b.inBullet || !room_for_one_more(b, b.owner->game_object()))
            return;
        dynamics->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter,
                               btBroadphaseProxy::AllFilter);
        ++objectsInWorld;
        b.inBullet = true;
        for (ColliderRecord* c : b.colliders) {
            if (c->object && !c->inWorld && room_for_one_more(*c, c->owner->game_object())) {
                add_object(c->object.get());
                c->inWorld = true;
            }
        }
    }

    void detach(BodyRecord& b) {
        if (!b.inBullet)
            return;
        for (ColliderRecord* c : b.colliders) {
            if (c->inWorld) {
                remove_object(c->object.get());
                c->inWorld = false;
            }
        }
        dynamics->removeRigidBody(b.body.get());
        --objectsInWorld;
        b.inBullet = false;
    }

    // Joining and leaving the list of enabled bodies keeps the others in their places.
    void add_body(BodyRecord& b) {
        if (b.inWorld)
            return;
        b.inWorld = true;
        b.worldIndex = inWorld.size();
        inWorld.push_back(&b);
        attach(b);
    }

    void remove_body(BodyRecord& b) {
        if (!b.inWorld)
            return;
        detach(b);
        b.inWorld = false;
        BodyRecord* last = inWorld.back();
        inWorld[b.worldIndex] = last;
        last->worldIndex = b.worldIndex;
        inWorld.pop_back();
    }

    // Before a collider's shape is replaced, nothing in Bullet may point at the old one.
    void release_shape(ColliderRecord& r) {
        if (r.body) {
            BodyRecord& b = *r.body;
            detach(b);
            b.body->setCollisionShape(&b.empty);
            while (b.compound->getNumChildShapes() > 0)
                b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
            b.children.clear();
            b.direct = false;
            b.dirty = true;
        }
        remove_standalone(r);
    }

    void unbind(ColliderRecord& r) {
        if (r.body) {
            BodyRecord& b = *r.body;
            std::erase(b.colliders, &r);
            remove_standalone(r);
            r.body = nullptr;
            rebuild(b);
        } else {
            remove_standalone(r);
        }
    }

    void bind(ColliderRecord& r, BodyRecord& b) {
        remove_standalone(r);
        r.body = &b;
        b.colliders.push_back(&r);
        rebuild(b);
    }

    // Finds the collider its place: a body above it, static, or waiting for a body that has
    // not woken yet.
    void resolve(ColliderRecord& r) {
        RigidBody* rb = nearest_body(*r.owner);
        if (rb && rb->record_) {
            if (r.body != rb->record_) {
                unbind(r);
                bind(r, *rb->record_);
            }
        } else if (rb) {
            unbind(r);
            if (!r.pending) {
                r.pending = true;
                pending.push_back(&r);
            }
        } else if (r.body || !r.inWorld) {
            unbind(r);
            make_static(r);
        }
    }

    void flush_pending() {
        if (pending.empty())
            return;
        // resolve() may queue a collider again (its body has not woken yet).
        std::swap(pending, pendingScratch);
        for (ColliderRecord* r : pendingScratch)
            r->pending = false;
        for (ColliderRecord* r : pendingScratch)
            if (r->enabled && !r->body && !r->pending)
                resolve(*r);
        pendingScratch.clear();
    }

    // Every enabled collider below the body's object (down to other bodies) joins it.
    void claim_colliders(BodyRecord& b, GameObject& o, bool isRoot) {
        if (!isRoot && o.get_component<RigidBody>())
            return;
        for (const auto& comp : o.components()) {
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (!c || !c->alive() || !c->record_ || !c->record_->enabled)
                continue;
            ColliderRecord& r = *c->record_;
            if (r.body == &b)
                continue;
            if (r.pending) {
                r.pending = false;
                std::erase(pending, &r);
            }
            if (r.body) {
                BodyRecord& other = *r.body;
                std::erase(other.colliders, &r);
                remove_standalone(r);
                r.body = nullptr;
                rebuild(other);
            } else {
                remove_standalone(r);
            }
            r.body = &b;
            b.colliders.push_back(&r);
        }
        for (GameObject* child : o.children())
            if (child->alive())
                claim_colliders(b, *child, false);
    }

    // ---- per-step synchronisation --------------------------------------------------------

    void teleport(BodyRecord& b, const btTransform& t) {
        btRigidBody& body = *b.body;
        body.setWorldTransform(t);
        if (!b.owner->isKinematic) {
            body.setInterpolationWorldTransform(t);
            body.setInterpolationLinearVelocity(body.getLinearVelocity());
            body.setInterpolationAngularVelocity(body.getAngularVelocity());
        }
        if (b.inBullet)
            dynamics->updateSingleAabb(&body);
        place_triggers(b);
    }

    // Static colliders that game code moved go where their objects now are.
    void sync_statics() {
        for (ColliderRecord* r : statics) {
            const GameObject& o = r->owner->game_object();
            const Vec3 p = o.position();
            const Quat q = o.rotation();
            if (same(p, r->lastPos) && same(q, r->lastRot))
                continue;
            if (!is_finite(p) || !is_finite(q)) {
                log("physics: '{}' has a non-finite pose; its collider stays where it was",
                    o.path());
                r->lastPos = p, r->lastRot = q;
                continue;
            }
            r->lastPos = p, r->lastRot = q;
            r->object->setWorldTransform(pose(p, q) * r->offset);
            dynamics->updateSingleAabb(r->object.get());
        }
    }

    // Fields, scales, layers and places under a body that game code changed since last step.
    void sync_colliders() {
        for (size_t i = 0; i < colliders.size(); ++i) {
            ColliderRecord& r = *colliders[i];
            if (!r.enabled)
                continue;
            const Collider& c = *r.owner;
            const GameObject& co = c.game_object();
            r.queryLayer = co.layer();
            if (!(params_of(c, co.lossy_scale()) == r.params) || !same_points(r)) {
                release_shape(r);
                build_shape(r);
                if (r.body) {
                    r.body->dirty = true;
                } else if (!r.pending) {
                    make_static(r);
                }
                continue;
            }
            if (r.body) {
                if (&co == &r.body->owner->game_object()) {
                    if (r.object && r.layer != co.layer())
                        r.body->dirty = true;
                    continue;
                }
                if (nearest_body(c) != r.body->owner) {
                    resolve(r);
                    continue;
                }
                const GameObject& bo = r.body->owner->game_object();
                const btTransform local = pose(bo.position(), bo.rotation()).inverse() *
                                          collider_object_pose(r) * r.offset;
                if (!near_transform(local, r.local) || (r.object && r.layer != co.layer()))
                    r.body->dirty = true;
            } else if (!r.pending) {
                if (nearest_body(c)) {
                    resolve(r);
                } else if (r.inWorld && r.layer != co.layer()) {
                    make_static(r);  // again, so the broadphase filters its pairs anew
                }
            }
        }
    }

    void sync_bodies() {
        for (size_t i = 0; i < inWorld.size(); ++i) {
            BodyRecord& b = *inWorld[i];
            RigidBody& rb = *b.owner;
            GameObject& o = rb.game_object();
            if (b.dirty || rb.isKinematic != b.appliedKinematic || o.layer() != b.layer) {
                rebuild(b);  // leaves and rejoins Bullet; keeps its slot in inWorld
            } else if (!same(rb.mass, b.appliedMass)) {
                apply_mass(b);
            } else if (!same(rb.drag, b.appliedDrag) ||
                       !same(rb.angularDrag, b.appliedAngularDrag) || step != b.appliedStep) {
                apply_damping(b);
            }
            const Vec3 p = o.position();
            const Quat q = o.rotation();
            if (!same(p, b.lastPos) || !same(q, b.lastRot)) {
                if (is_finite(p) && is_finite(q)) {
                    teleport(b, pose(p, q));
                    b.lastPos = p, b.lastRot = q;
                } else {
                    log("physics: '{}' was given a non-finite pose; the body stays where it was",
                        o.path());
                    write_back(b);
                }
            }
        }
    }

    // Everything game code changed in the scene since the last look: collider fields,
    // scales, layers, places under bodies, body fields, moved objects.
    void sync_scene() {
        flush_pending();
        sync_colliders();
        flush_pending();
        sync_bodies();
        sync_statics();
        synced = true;
    }

    // Static colliders are few (planets, scenery): queries always see where they are now.
    void ensure_synced() {
        if (!synced)
            sync_scene();
        else
            sync_statics();
    }

    // Moves asked for through the body, and the velocities contacts will report.
    void before_step() {
        for (size_t i = 0; i < inWorld.size(); ++i) {
            BodyRecord& b = *inWorld[i];
            if (b.hasMovePosition || b.hasMoveRotation) {
                btTransform t = body_pose(b);
                if (b.hasMovePosition)
                    t.setOrigin(bt(b.movePosition));
                if (b.hasMoveRotation)
                    t.setRotation(bt(b.moveRotation));
                teleport(b, t);
            }
            b.preStepVelocity = b.body->getLinearVelocity();
        }
    }

    void write_back(BodyRecord& b) {
        GameObject& o = b.owner->game_object();
        const btTransform& t = b.body->getWorldTransform();
        o.set_position(to_vec(t.getOrigin()));
        o.set_rotation(to_quat(t.getRotation()));
        // What the object reads back, so rounding through a parent is not taken for a move.
        b.lastPos = o.position();
        b.lastRot = o.rotation();
    }

    void after_step() {
        for (size_t i = 0; i < inWorld.size(); ++i) {
            BodyRecord& b = *inWorld[i];
            const bool moved = b.hasMovePosition || b.hasMoveRotation;
            b.hasMovePosition = b.hasMoveRotation = false;
            if (b.owner->isKinematic && !moved)
                continue;
            btRigidBody& body = *b.body;
            if (!finite(body.getWorldTransform()) || !finite(body.getLinearVelocity().x()) ||
                !finite(body.getLinearVelocity().y()) || !finite(body.getLinearVelocity().z())) {
                log("physics: the body on '{}' left the simulation's range; it is put back and "
                    "stopped",
                    b.owner->game_object().path());
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
                teleport(b, pose(b.lastPos, b.lastRot));
                continue;
            }
            write_back(b);
            place_triggers(b);
        }
    }

    // ---- contacts --------------------------------------------------------------------------

    static ColliderRecord* collider_of(const btCollisionObject* o, int index) {
        const ProxyInfo* info = info_of(o);
        if (!info)
            return nullptr;
        if (!info->isBody)
            return const_cast<ColliderRecord*>(static_cast<const ColliderRecord*>(info));
        const auto* b = static_cast<const BodyRecord*>(info);
        if (b->children.empty())
            return nullptr;
        if (b->direct || index < 0 || index >= static_cast<int>(b->children.size()))
            return b->children[0];
        return b->children[index];
    }

    void collect_contacts() {
        touching.clear();
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int p = 0; p < m->getNumContacts(); ++p) {
                const btManifoldPoint& pt = m->getContactPoint(p);
                ColliderRecord* c0 = collider_of(m->getBody0(), pt.m_index0);
                ColliderRecord* c1 = collider_of(m->getBody1(), pt.m_index1);
                if (!c0 || !c1 || c0 == c1 || (c0->trigger && c1->trigger))
                    continue;
                Touch t;
                t.a = handle_key(*c0->owner);
                t.b = handle_key(*c1->owner);
                t.manifold = m;
                t.point = p;
                t.near = pt.getDistance() > 0.0f;
                if (t.b < t.a) {
                    std::swap(t.a, t.b);
                    t.swapped = true;
                }
                touching.push_back(t);
            }
        }
        std::sort(touching.begin(), touching.end());
        touching.erase(std::unique(touching.begin(), touching.end(),
                                   [](const Touch& x, const Touch& y) { return x.same_pair(y); }),
                       touching.end());

        // A pair starts touching at a point at distance <= 0 and keeps touching while Bullet
        // keeps any point for it (up to its contact breaking distance), so a resting body
        // whose contact wavers around 0 is not reported again every few steps. New pairs:
        // touching in this step's sorted set, not in the last one's.
        fresh.clear();
        size_t j = 0, kept = 0;
        for (const Touch& t : touching) {
            while (j < previous.size() &&
                   (previous[j].a < t.a || (previous[j].a == t.a && previous[j].b < t.b)))
                ++j;
            const bool wasTouching = j < previous.size() && previous[j].same_pair(t);
            if (!wasTouching) {
                if (t.near)
                    continue;
                fresh.push_back(describe(t));
            }
            touching[kept++] = t;
        }
        touching.resize(kept);
        std::swap(touching, previous);
    }

    NewContact describe(const Touch& t) {
        const btPersistentManifold& m = *t.manifold;
        const btManifoldPoint& pt = m.getContactPoint(t.point);
        ColliderRecord* side[2] = {collider_of(m.getBody0(), pt.m_index0),
                                   collider_of(m.getBody1(), pt.m_index1)};
        NewContact n;
        for (int s = 0; s < 2; ++s) {
            ColliderRecord& r = *side[s];
            n.collider[s] = r.owner;
            n.ref[s].reset(r.owner);
            n.colliderObject[s] = &r.owner->game_object();
            if (r.body) {
                n.body[s] = r.body->owner;
                n.bodyObject[s] = &r.body->owner->game_object();
                n.velocity[s] = to_vec(r.body->preStepVelocity);
            }
        }
        n.point = to_vec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        n.normalOn0 = to_vec(pt.m_normalWorldOnB);
        n.trigger = side[0]->trigger || side[1]->trigger;
        return n;
    }

    // Callbacks may destroy or disable either side: each receiver is checked again before
    // each call. The other side is reported even if an earlier callback destroyed it: the
    // contact happened, and its memory lasts until the end of the frame.
    void dispatch_contacts() {
        for (size_t i = 0; i < fresh.size(); ++i) {
            const NewContact& n = fresh[i];
            for (int s = 0; s < 2; ++s) {
                const int o = 1 - s;
                GameObject* targets[2] = {n.bodyObject[s] ? n.bodyObject[s] : n.colliderObject[s],
                                          n.colliderObject[s]};
                const int count = targets[0] == targets[1] ? 1 : 2;
                for (int k = 0; k < count; ++k) {
                    Collider* self = n.ref[s].get();
                    if (!self || !self->record_ || !self->record_->enabled)
                        break;
                    if (n.trigger) {
                        world.dispatch_trigger(*targets[k], *n.collider[o]);
                    } else {
                        Collision c;
                        c.gameObject = n.bodyObject[o] ? n.bodyObject[o] : n.colliderObject[o];
                        c.collider = n.collider[o];
                        c.rigidbody = n.body[o];
                        c.thisCollider = n.collider[s];
                        c.point = n.point;
                        c.normal = s == 0 ? n.normalOn0 : -n.normalOn0;
                        c.relativeVelocity = n.velocity[s] - n.velocity[o];
                        world.dispatch_collision(*targets[k], c);
                    }
                }
            }
        }
        fresh.clear();
    }

    // ---- queries ---------------------------------------------------------------------------

    static bool layer_ok(const ColliderRecord& r, uint32_t mask) {
        return (mask >> r.queryLayer) & 1u;
    }

    static bool sphere_touches(const ColliderRecord& r, const btTransform& t, const btVector3& p,
                               float radius) {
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

    int overlap_sphere(const Vec3& centre, float radius, uint32_t mask, std::vector<Collider*>& out,
                       bool hitTriggers) {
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
                const btTransform& t = o->getWorldTransform();
                for (ColliderRecord* r : b.children)
                    if (layer_ok(*r, mask) && sphere_touches(*r, t * r->local, c, radius))
                        out.push_back(r->owner);
            } else {
                const auto& r = *static_cast<const ColliderRecord*>(info);
                if ((!r.trigger || hitTriggers) && layer_ok(r, mask) &&
                    sphere_touches(r, o->getWorldTransform(), c, radius))
                    out.push_back(r.owner);
            }
        }
        return static_cast<int>(out.size());
    }

    struct RayCallback : btCollisionWorld::RayResultCallback {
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
            const int index =
                result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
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

    bool line_cast(const Vec3& start, const Vec3& end, uint32_t mask, RaycastHit* out,
                   bool hitTriggers) {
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
};

// ---- PhysicsWorld -----------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world, PhysicsSettings settings)
    : world_(world), settings_(settings), impl_(std::make_unique<Impl>(world, settings)) {
    world_.add_system(this);
    world_.provide<PhysicsWorld>(this);
}

PhysicsWorld::~PhysicsWorld() {
    world_.remove_system(this);
    if (world_.service<PhysicsWorld>() == this)
        world_.provide<PhysicsWorld>(nullptr);
}

void PhysicsWorld::set_gravity(const Vec3& g) {
    if (!is_finite(g)) {
        log("physics: non-finite gravity refused");
        return;
    }
    Impl& m = *impl_;
    m.gravity = g;
    m.dynamics->setGravity(bt(g));
    // Bullet copies the world's gravity into a body when it is added: reach every body.
    for (auto& b : m.bodies)
        if (!b->owner->isKinematic)
            b->body->setGravity(bt(g));
}

Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::set_collision_matrix(const std::array<uint32_t, 32>& matrix) {
    Impl& m = *impl_;
    if (m.matrix == matrix)
        return;
    m.matrix = matrix;
    // Pairs already made were filtered by the old matrix: every object joins again.
    for (BodyRecord* b : std::vector<BodyRecord*>(m.inWorld))
        m.rebuild(*b);
    for (ColliderRecord* r : std::vector<ColliderRecord*>(m.statics))
        m.make_static(*r);
}

bool PhysicsWorld::layers_collide(int a, int b) const {
    return (impl_->matrix[a & 31] >> (b & 31)) & 1u;
}

int PhysicsWorld::overlap_sphere(const Vec3& center, float radius, uint32_t layerMask,
                                 std::vector<Collider*>& out) {
    return impl_->overlap_sphere(center, radius, layerMask, out, queriesHitTriggers);
}

bool PhysicsWorld::line_cast(const Vec3& start, const Vec3& end, uint32_t layerMask,
                             RaycastHit* hit) {
    return impl_->line_cast(start, end, layerMask, hit, queriesHitTriggers);
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           uint32_t layerMask, RaycastHit* hit) {
    const float length = glm::length(direction);
    if (!is_finite(origin) || !std::isfinite(length) || length <= 0.0f || std::isnan(maxDistance) ||
        maxDistance < 0.0f)
        return false;
    // An endless ray ends far beyond the play area.
    const float reach = std::min(maxDistance, 1e5f);
    return line_cast(origin, origin + direction / length * reach, layerMask, hit);
}

void PhysicsWorld::fixed_step(float step) {
    Impl& m = *impl_;
    if (!(step > 0.0f) || !std::isfinite(step))
        return;
    m.step = step;
    m.sync_scene();
    m.before_step();
    m.dynamics->stepSimulation(step, 0, step);
    m.after_step();
    m.synced = false;
    m.collect_contacts();
    m.dispatch_contacts();
}

void PhysicsWorld::begin_frame() {
    impl_->synced = false;
}

int PhysicsWorld::body_count() const {
    int n = 0;
    for (const BodyRecord* b : impl_->inWorld)
        n += b->inBullet;
    return n;
}

int PhysicsWorld::collider_count() const {
    int n = 0;
    for (const auto& r : impl_->colliders)
        if (r->enabled && (r->inWorld || (r->body && r->body->inBullet && r->valid)))
            ++n;
    return n;
}

// ---- Collider ---------------------------------------------------------------------------

Collider::~Collider() {
    if (physics_ && record_)
        on_destroy();
}

RigidBody* Collider::attached_rigidbody() const {
    if (record_ && record_->enabled && !record_->pending)
        return record_->body ? record_->body->owner : nullptr;
    return nearest_body(*this);
}

void Collider::awake() {
    physics_ = world().service<PhysicsWorld>();
    if (!physics_ || record_)
        return;
    auto& m = physics_->impl();
    auto r = std::make_unique<ColliderRecord>();
    r->owner = this;
    r->index = m.colliders.size();
    record_ = r.get();
    m.colliders.push_back(std::move(r));
}

void Collider::on_enable() {
    if (!physics_ || !record_ || record_->enabled)
        return;
    auto& m = physics_->impl();
    ColliderRecord& r = *record_;
    r.enabled = true;
    r.queryLayer = game_object().layer();
    m.build_shape(r);
    m.resolve(r);
}

void Collider::on_disable() {
    if (!physics_ || !record_ || !record_->enabled)
        return;
    auto& m = physics_->impl();
    ColliderRecord& r = *record_;
    r.enabled = false;
    if (r.pending) {
        r.pending = false;
        std::erase(m.pending, &r);
    }
    m.unbind(r);
}

void Collider::on_destroy() {
    if (!physics_ || !record_)
        return;
    on_disable();
    auto& m = physics_->impl();
    const size_t i = record_->index;
    std::swap(m.colliders[i], m.colliders.back());
    m.colliders[i]->index = i;
    m.colliders.pop_back();
    record_ = nullptr;
}

// ---- RigidBody --------------------------------------------------------------------------

namespace {
bool refuse(const RigidBody& rb, const char* what) {
    log("physics: refused a non-finite {} on '{}'", what, rb.game_object().path());
    return true;
}
}  // namespace

RigidBody::~RigidBody() {
    if (physics_ && record_)
        on_destroy();
}

void RigidBody::awake() {
    physics_ = world().service<PhysicsWorld>();
    if (!physics_ || record_)
        return;
    auto& m = physics_->impl();
    auto b = std::make_unique<BodyRecord>();
    b->owner = this;
    b->isBody = true;
    b->bodyId = m.nextBodyId++;
    b->index = m.bodies.size();
    b->compound = std::make_unique<btCompoundShape>(false);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &b->empty);
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(static_cast<ProxyInfo*>(b.get()));
    b->body->setActivationState(DISABLE_DEACTIVATION);
    b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    GameObject& o = game_object();
    b->lastPos = o.position();
    b->lastRot = o.rotation();
    if (is_finite(b->lastPos) && is_finite(b->lastRot))
        b->body->setWorldTransform(pose(b->lastPos, b->lastRot));
    b->body->setLinearVelocity(bt(startVelocity_));
    b->body->setAngularVelocity(bt(startAngularVelocity_));
    record_ = b.get();
    m.bodies.push_back(std::move(b));
}

void RigidBody::on_enable() {
    if (!physics_ || !record_ || record_->inWorld)
        return;
    auto& m = physics_->impl();
    BodyRecord& b = *record_;
    GameObject& o = game_object();
    b.lastPos = o.position();
    b.lastRot = o.rotation();
    if (is_finite(b.lastPos) && is_finite(b.lastRot)) {
        const btTransform t = pose(b.lastPos, b.lastRot);
        b.body->setWorldTransform(t);
        b.body->setInterpolationWorldTransform(t);
    }
    m.claim_colliders(b, o, true);
    m.rebuild(b);
    m.add_body(b);
    m.place_triggers(b);
}

void RigidBody::on_disable() {
    if (!physics_ || !record_)
        return;
    physics_->impl().remove_body(*record_);
}

void RigidBody::on_destroy() {
    if (!physics_ || !record_)
        return;
    auto& m = physics_->impl();
    BodyRecord& b = *record_;
    m.remove_body(b);
    // Its colliders find their new place (a body above, or static) at the next use of the
    // world, so colliders being destroyed along with the body never become static.
    for (ColliderRecord* c : b.colliders) {
        m.remove_standalone(*c);
        c->body = nullptr;
        if (!c->pending) {
            c->pending = true;
            m.pending.push_back(c);
        }
    }
    b.colliders.clear();
    startVelocity_ = to_vec(b.body->getLinearVelocity());
    startAngularVelocity_ = to_vec(b.body->getAngularVelocity());
    const size_t i = b.index;
    std::swap(m.bodies[i], m.bodies.back());
    m.bodies[i]->index = i;
    m.bodies.pop_back();
    record_ = nullptr;
}

Vec3 RigidBody::velocity() const {
    return record_ ? to_vec(record_->body->getLinearVelocity()) : startVelocity_;
}

void RigidBody::set_velocity(const Vec3& v) {
    if (!is_finite(v) && refuse(*this, "velocity"))
        return;
    if (record_)
        record_->body->setLinearVelocity(bt(v));
    else
        startVelocity_ = v;
}

Vec3 RigidBody::angular_velocity() const {
    return record_ ? to_vec(record_->body->getAngularVelocity()) : startAngularVelocity_;
}

void RigidBody::set_angular_velocity(const Vec3& w) {
    if (!is_finite(w) && refuse(*this, "angular velocity"))
        return;
    if (record_)
        record_->body->setAngularVelocity(bt(w));
    else
        startAngularVelocity_ = w;
}

Vec3 RigidBody::position() const {
    return game_object().position();
}
Quat RigidBody::rotation() const {
    return game_object().rotation();
}

void RigidBody::add_force(const Vec3& force, ForceMode mode) {
    if (!is_finite(force) && refuse(*this, "force"))
        return;
    if (!record_ || !record_->inWorld || isKinematic)
        return;
    btRigidBody& b = *record_->body;
    const btVector3 f = bt(force);
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            if (b.getInvMass() > 0.0f)
                b.applyCentralForce(f / b.getInvMass());
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            b.setLinearVelocity(b.getLinearVelocity() + f);
            break;
    }
}

void RigidBody::add_torque(const Vec3& torque, ForceMode mode) {
    if (!is_finite(torque) && refuse(*this, "torque"))
        return;
    if (!record_ || !record_->inWorld || isKinematic)
        return;
    btRigidBody& b = *record_->body;
    const btVector3 t = bt(torque);
    // World inertia tensor: R diag(I) R^T, from Bullet's inverse local inertia.
    auto inertia_times = [&b](const btVector3& v) {
        const btMatrix3x3& r = b.getWorldTransform().getBasis();
        const btVector3 inv = b.getInvInertiaDiagLocal();
        btVector3 local = r.transpose() * v;
        for (int i = 0; i < 3; ++i)
            local[i] = inv[i] > 0.0f ? local[i] / inv[i] : 0.0f;
        return r * local;
    };
    switch (mode) {
        case ForceMode::Force:
            b.applyTorque(t);
            break;
        case ForceMode::Acceleration:
            b.applyTorque(inertia_times(t));
            break;
        case ForceMode::Impulse:
            b.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            b.setAngularVelocity(b.getAngularVelocity() + t);
            break;
    }
}

void RigidBody::add_explosion_force(float force, const Vec3& explosionCenter, float radius,
                                    float upwardsModifier, ForceMode mode) {
    if ((!std::isfinite(force) || !is_finite(explosionCenter) || !std::isfinite(radius) ||
         !std::isfinite(upwardsModifier)) &&
        refuse(*this, "explosion force"))
        return;
    const Vec3 p = position();
    float falloff = 1.0f;
    if (radius > 0.0f) {
        const float distance = glm::length(p - explosionCenter);
        if (distance >= radius)
            return;
        falloff = 1.0f - distance / radius;
    }
    const Vec3 from = explosionCenter - Vec3(0.0f, upwardsModifier, 0.0f);
    const Vec3 d = p - from;
    const float length = glm::length(d);
    if (length < 1e-6f)
        return;
    add_force(d / length * (force * falloff), mode);
}

void RigidBody::move_rotation(const Quat& rotation) {
    if (!is_finite(rotation) && refuse(*this, "rotation"))
        return;
    const Quat q = glm::normalize(rotation);
    if (!record_ || !is_finite(q))
        return;
    record_->hasMoveRotation = true;
    record_->moveRotation = q;
}

void RigidBody::move_position(const Vec3& position) {
    if (!is_finite(position) && refuse(*this, "position"))
        return;
    if (!record_)
        return;
    record_->hasMovePosition = true;
    record_->movePosition = position;
}

}  // namespace eng
