#pragma once
// The physics world's private parts: the records kept for colliders and bodies, the Bullet
// pieces tuned for the game, and the world's Impl, whose work is spread over the physics
// .cpp files by concern. Only the physics module's own sources include this header.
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

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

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

// Bullet's rigid bodies side by side in blocks, in the order they were made: Bullet's
// integration and solver walk every body each step, and bodies scattered among the scene's
// other objects cost them noticeably more. A freed place is taken by the next body made; in an
// AddressSanitizer build it is poisoned until then, so a use of a freed body is still reported.
// Each place also keeps the body's velocity from before the step, which contacts report: it is
// taken from Bullet's own list of bodies, next to what Bullet reads anyway.
class BodyPool {
public:
    struct Release {
        BodyPool* pool = nullptr;
        void operator()(btRigidBody* b) const { pool->release(b); }
    };
    using Ptr = std::unique_ptr<btRigidBody, Release>;

    BodyPool() = default;
    BodyPool(const BodyPool&) = delete;
    BodyPool& operator=(const BodyPool&) = delete;

    Ptr make(const btRigidBody::btRigidBodyConstructionInfo& info) {
        void* place = take();
        return Ptr(new (place) btRigidBody(info), Release{this});
    }
    static btVector3& pre_step_velocity(btRigidBody& b) {
        return reinterpret_cast<Slot&>(b).preStepVelocity;
    }

private:
    static constexpr size_t kBlock = 256;
    struct alignas(16) Slot {
        unsigned char bytes[sizeof(btRigidBody)];
        btVector3 preStepVelocity{0, 0, 0};
    };

    void* take() {
        if (!free_.empty()) {
            Slot* s = free_.back();
            free_.pop_back();
            ASAN_UNPOISON_MEMORY_REGION(s, sizeof(Slot));
            return s;
        }
        if (blocks_.empty() || used_ == kBlock) {
            blocks_.push_back(std::make_unique<Slot[]>(kBlock));
            used_ = 0;
        }
        return &blocks_.back()[used_++];
    }
    void release(btRigidBody* b) {
        b->~btRigidBody();
        free_.push_back(reinterpret_cast<Slot*>(b));
        ASAN_POISON_MEMORY_REGION(b, sizeof(Slot));
    }

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::vector<Slot*> free_;
    size_t used_ = 0;  // places taken in the last block
};

struct ColliderRecord : ProxyInfo {
    // Made in kept memory, like objects: a destroyed record's block serves the next one.
    static void* operator new(size_t bytes) { return object_memory().take(bytes); }
    static void operator delete(void* block, size_t bytes) {
        object_memory().give_back(block, bytes);
    }

    Collider* owner = nullptr;
    const GameObject* gameObject = nullptr;        // the owner's object
    Collider::Kind kind = Collider::Kind::Sphere;  // the owner's, read by the exact tests
    // Order of making within this world, never reused: new contacts are told in this order,
    // so a stage plays the same whatever the process made and freed before it.
    uint64_t serial = 0;
    size_t index = 0;  // in Impl::colliders
    bool enabled = false;
    bool fieldsSet = false;  // a setter ran since the last scene sync: listed in setColliders
    bool valid = false;      // the fields give a usable shape
    bool pending = false;    // waiting in Impl::pending for a body to bind to
    int queryLayer = 0;      // the collider's object's layer, as of the last scene sync
    BodyRecord* body = nullptr;
    bool onBodyObject = false;  // on the object of `body` itself, as of binding to it
    ShapeParams params;
    // The collider's own collision object when it stands alone: next to the fields above, as
    // the sync looks at both for every collider.
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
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
    size_t staticIndex = 0;  // in Impl::statics, for a static collider in the world
    Vec3 lastPos{0.0f};
    Quat lastRot = identity_rotation();
};

struct BodyRecord : ProxyInfo {
    // Made in kept memory, like objects: a destroyed record's block serves the next one.
    static void* operator new(size_t bytes) { return object_memory().take(bytes); }
    static void operator delete(void* block, size_t bytes) {
        object_memory().give_back(block, bytes);
    }

    // What the fields' pull reads of every body each step, in the record's first 64 bytes (its
    // head above included), so the walk over the bodies takes one line of each record.
    BodyPool::Ptr body;
    // Where the body's object is, as the last sync or write-back left it.
    Vec3 lastPos{0.0f};
    // A body whose only solid collider is a sphere at its own origin (most craft pieces) is
    // answered by sphere queries from these, without walking to the collider or turning its
    // pose by an identity offset.
    float sphereRadius = 0.0f;  // its scaled radius
    int sphereLayer = 0;        // its query layer
    bool inBullet = false;      // added to the Bullet world (off while its shape is rebuilt)
    bool hasTriggers = false;   // trigger objects follow the body
    bool appliedKinematic = false;
    bool fieldsSet = false;            // a setter ran since the last scene sync: in setBodies
    ColliderRecord* sphere = nullptr;  // that collider, or none
    float reach = 0.0f;                // farthest any solid collider reaches from the body's origin
    // The query layer every solid collider is on, or -1 when they differ (or there are none):
    // a field well around the body counts them from this, without reading each.
    int childrenLayer = -1;
    bool dirty = false;  // colliders changed: rebuild the shape before the next step
    bool hasMovePosition = false, hasMoveRotation = false;
    RigidBody* owner = nullptr;
    GameObject* object = nullptr;  // the owner's object
    Quat lastRot = identity_rotation();
    float appliedMass = -1.0f, appliedDrag = -1.0f, appliedAngularDrag = -1.0f, appliedStep = 0.0f;
    size_t index = 0;  // in Impl::bodies
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderRecord*> colliders;  // bound, enabled colliders
    std::vector<ColliderRecord*> children;   // solid colliders: compound child index -> collider
    bool direct = false;                     // the body uses children[0]'s shape itself
    bool inWorld = false;                    // enabled: listed in Impl::inWorld
    size_t worldIndex = 0;                   // in Impl::inWorld
    bool queued = false;                     // listed in Impl::dirty, to be rebuilt by settle()
    Vec3 movePosition{0.0f};
    Quat moveRotation = identity_rotation();
};

inline btVector3 bt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion bt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 to_vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat to_quat(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform pose(const Vec3& p, const Quat& q) {
    return btTransform(bt(q), bt(p));
}

inline bool finite(float f) {
    return std::isfinite(f);
}
// In line, for the loops over every body.
inline bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool finite(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    const btQuaternion q = t.getRotation();
    return finite(o.x()) && finite(o.y()) && finite(o.z()) && finite(q.x()) && finite(q.y()) &&
           finite(q.z()) && finite(q.w());
}

inline const ProxyInfo* info_of(const btCollisionObject* o) {
    return o ? static_cast<const ProxyInfo*>(o->getUserPointer()) : nullptr;
}

// Nearest live RigidBody on the collider's object or above.
inline RigidBody* nearest_body(const Collider& c) {
    return c.game_object().get_component_in_parent<RigidBody>();
}

inline bool near_transform(const btTransform& a, const btTransform& b) {
    const float e = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > e * e)
        return false;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1.0f) < 1e-6f;
}

inline bool is_identity(const btTransform& t) {
    return near_transform(t, btTransform::getIdentity());
}

// Bitwise equality for change detection: a NaN field compares equal to itself, so a bad
// value is reported once, not every step.
inline bool same(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool same(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool same(const Quat& a, const Quat& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Bullet damping coefficient that makes one step of length dt multiply the velocity by
// 1 / (1 + drag x dt): Bullet applies v *= (1 - d)^dt.
inline float damping_for(float drag, float dt) {
    if (!(drag > 0.0f) || !(dt > 0.0f))
        return 0.0f;
    return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
}

inline float sanitized_mass(float m) {
    return std::isfinite(m) && m > 1e-7f ? m : 1e-7f;
}

// Pairs the broadphase may make: never two parts of one body, never two triggers, never two
// things without a dynamic body between them (a trigger on any body still meets statics),
// and only layers the matrix lets touch. A new pair between two bodies is refused once the
// pair cache holds the budget: the broadphase finds every overlap as a pair, so a pile of N
// bodies on one point would otherwise keep N^2 / 2 pairs, each with its contact data.
struct LayerFilter : btOverlapFilterCallback {
    const std::array<uint32_t, 32>* matrix = nullptr;
    const btOverlappingPairCache* pairs = nullptr;
    int budget = 0;
    mutable bool budgetReached = false;  // said once on the log, on the first refusal
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Bullet's dynamics world, except that the list of predictive contacts keeps its memory from
// step to step (Bullet's own frees it every step, one heap allocation per step with any
// continuous-collision hit).
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Every body in the world that is not static, kinematic ones included.
    const btAlignedObjectArray<btRigidBody*>& moving_bodies() const {
        return m_nonStaticRigidBodies;
    }

protected:
    void createPredictiveContacts(btScalar timeStep) override;
};

// Bullet's solver, except that its working arrays grow by doubling: Bullet sizes several of
// them to exactly what a step needs, so every step with a few more touching bodies than
// ever before would allocate again.
class Solver : public btSequentialImpulseConstraintSolver {
public:
    // Room for a game-sized crowd (a thousand bodies touching) from the start.
    Solver();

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
                                          btIDebugDraw* debug) override;
};

// Broadphase box query into a reused list.
struct BoxCollector : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

}  // namespace physics_detail

using namespace physics_detail;

struct PhysicsWorld::Impl {
    struct Touch {
        uint64_t a = 0, b = 0;  // collider serials, a < b
        const btPersistentManifold* manifold = nullptr;
        int point = 0;
        bool swapped = false;  // a is the manifold's body 1
        bool near = false;     // apart and not pushed on: keeps a touching pair, starts none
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
    uint64_t nextColliderSerial = 1;
    int objectsInWorld = 0;
    // Queries bring the physics world up to date with the scene once after each step and
    // each frame start, so the first query sees what game code changed since.
    bool synced = false;
    // The world's change clock when the scene and the physics world last agreed: an object
    // that has not changed since (nor any above it) has the pose it had then, and the sync
    // does not read it. Static colliders keep their own, as queries bring them over alone.
    uint64_t syncedAt = 0, staticsSyncedAt = 0;
    long long bodyBuilds = 0, bodyRemovals = 0, syncUpdates = 0;  // for stats()
    long long syncPoseReads = 0, syncFieldReads = 0;

    BodyPool bodyPool;  // before the records, which give their bodies back to it
    std::vector<std::unique_ptr<ColliderRecord>> colliders;  // every awoken collider
    std::vector<std::unique_ptr<BodyRecord>> bodies;         // every awoken body
    std::vector<BodyRecord*> inWorld;                        // bodies in the world
    std::vector<ColliderRecord*> statics;                    // static colliders in the world
    std::vector<ColliderRecord*> pending;                    // colliders waiting to bind
    std::vector<ColliderRecord*> pendingScratch;
    std::vector<BodyRecord*> dirty;  // bodies to rebuild before the world is next used
    std::vector<BodyRecord*> moves;  // bodies asked to move at the next step (move_position...)
    // Colliders and bodies whose fields game code set since the last scene sync: with no
    // object changed either, the only ones the sync looks at.
    std::vector<ColliderRecord*> setColliders;
    std::vector<BodyRecord*> setBodies;
    float syncedStep = 0.0f;  // the fixed step every body's damping was last compared for

    // Reused buffers: nothing here allocates once they are large enough.
    std::vector<const btCollisionObject*> candidates;
    BoxCollector collector;
    std::vector<Touch> touching, previous;
    std::vector<NewContact> fresh;
    std::vector<OverlapHit> pullHits;

    // Gravity fields' pulls asked for during a fixed step, applied together in one walk over
    // the bodies (see apply_pulls), in the order they were asked for.
    struct PullRequest {
        Vec3 centre{0.0f};
        float radius = 0.0f;
        uint32_t mask = 0;
        PhysicsWorld::Pull pull = nullptr;
        const void* context = nullptr;
        bool hitTriggers = true;
        // Whether an object changed since the last sync when the pull was asked for: then each
        // body's position is read from its object, else from its record.
        bool moved = false;
        int hits = 0;  // pulls made, one per collider inside
    };
    // How many colliders each field reached in its last pull, by its context: what decides
    // between a walk over every body and a broadphase query.
    struct PullHistory {
        const void* context = nullptr;
        int hits = 0;
    };
    std::vector<PullRequest> pulls, pullsApplying;
    std::vector<PullHistory> pullHistory;
    long long pullCount = 0;  // for stats()

    // ---- the Bullet world (physics_world.cpp) ----------------------------------------------

    static btDefaultCollisionConstructionInfo pools(const PhysicsSettings& s);
    void reserve_bullet_arrays();
    Impl(World& w, const PhysicsSettings& s);
    ~Impl();

    // ---- shapes (physics_shapes.cpp) -------------------------------------------------------

    static ShapeParams params_of(const Collider& c, const Vec3& scale);
    static bool same_points(const ColliderRecord& r);
    static bool same_shape(const ColliderRecord& r, const Vec3& scale);
    // A sphere collider's own fields are those its shape was built from (the scale aside).
    static bool same_sphere(const ColliderRecord& r) {
        const auto& c = static_cast<const SphereCollider&>(*r.owner);
        const ShapeParams& p = r.params;
        const Vec3& centre = c.center();
        return same(c.radius(), p.v[0]) && same(centre.x, p.v[7]) && same(centre.y, p.v[8]) &&
               same(centre.z, p.v[9]) && c.is_trigger() == p.trigger;
    }
    void build_shape(ColliderRecord& r);

    // ---- standalone objects: static colliders, triggers on bodies (physics_bodies.cpp) -----

    void add_object(btCollisionObject* o, bool isStatic);
    void remove_object(btCollisionObject* o);
    bool room_for_one_more(ProxyInfo& who, const GameObject& o);
    void remove_standalone(ColliderRecord& r);
    btTransform collider_object_pose(const ColliderRecord& r, Vec3* p = nullptr, Quat* q = nullptr);
    void make_static(ColliderRecord& r);

    // ---- bodies (physics_bodies.cpp) -------------------------------------------------------

    btTransform body_pose(const BodyRecord& b) { return b.body->getWorldTransform(); }

    static void note_children_layer(BodyRecord& b);
    void place_triggers(BodyRecord& b);
    void rebuild(BodyRecord& b);
    void mark_dirty(BodyRecord& b);
    void settle(BodyRecord& b);
    void settle();
    void forget(BodyRecord& b);
    void apply_mass(BodyRecord& b);
    void apply_damping(BodyRecord& b);
    void attach(BodyRecord& b);
    void detach(BodyRecord& b);
    void add_body(BodyRecord& b);
    void remove_body(BodyRecord& b);
    void release_shape(ColliderRecord& r);
    void unbind(ColliderRecord& r);
    void bind(ColliderRecord& r, BodyRecord& b);
    void resolve(ColliderRecord& r);
    void flush_pending();
    void claim_colliders(BodyRecord& b, GameObject& o, bool isRoot);

    // ---- per-step synchronisation (physics_sync.cpp) ---------------------------------------

    void fields_set(ColliderRecord& r) {
        if (!r.fieldsSet) {
            r.fieldsSet = true;
            setColliders.push_back(&r);
        }
    }
    void fields_set(BodyRecord& b) {
        if (!b.fieldsSet) {
            b.fieldsSet = true;
            setBodies.push_back(&b);
        }
    }
    void ask_move(BodyRecord& b) {
        if (!b.hasMovePosition && !b.hasMoveRotation)
            moves.push_back(&b);
    }
    void teleport(BodyRecord& b, const btTransform& t);
    void sync_collider(ColliderRecord& r, bool objectsChanged);
    void sync_body(BodyRecord& b, bool objectsChanged);
    void sync_statics();
    void sync_colliders(bool objectsChanged);
    void sync_bodies(bool objectsChanged);
    void sync_scene();
    void ensure_synced();
    void before_step();
    void write_back(BodyRecord& b);
    void write_back(BodyRecord& b, const btQuaternion& rotation);  // rotation: Bullet's, read
    void after_step();

    // ---- contacts (physics_contacts.cpp) ---------------------------------------------------

    static ColliderRecord* collider_of(const btCollisionObject* o, int index);
    void collect_contacts();
    NewContact describe(const Touch& t);
    void dispatch_contacts();

    // ---- queries (physics_queries.cpp) -----------------------------------------------------

    static bool layer_ok(const ColliderRecord& r, uint32_t mask);
    static bool sphere_touches(const ColliderRecord& r, const btTransform& t, const btVector3& p,
                               float radius);
    template <class Hit>
    int overlap_sphere(const Vec3& centre, float radius, uint32_t mask, std::vector<Hit>& out,
                       bool hitTriggers);
    // The broadphase part of overlap_sphere, on the world as it stands.
    template <class Hit>
    int collect_overlaps(const Vec3& centre, float radius, uint32_t mask, std::vector<Hit>& out,
                         bool hitTriggers);
    void pull_bodies(const Vec3& centre, float radius, uint32_t mask, PhysicsWorld::Pull pull,
                     const void* context, bool hitTriggers);
    // Applies the pulls asked for so far: before anything that could change what they would
    // have done (a body, a collider or a body's fields changing, a force added, the scene sync,
    // the step), so a pull acts as it would have where it was asked for.
    void flush_pulls() {
        if (!pulls.empty())
            apply_pulls();
    }
    void apply_pulls();
    int pulls_expected(const PullRequest& r) const;
    int count_inside(const BodyRecord& b, const PullRequest& r) const;
    void walk_pulls(std::vector<PullRequest>& requests);
    void query_pull(PullRequest& r);
    struct RayCallback;
    bool line_cast(const Vec3& start, const Vec3& end, uint32_t mask, RaycastHit* out,
                   bool hitTriggers);
};

}  // namespace eng
