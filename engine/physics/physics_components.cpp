// The components and the facade: Collider and RigidBody as game code and scene files see
// them, and the PhysicsWorld system that steps the world each fixed step.

#include "engine/physics/private/physics_impl.h"

#include "engine/core/kept_buffers.h"
#include "engine/core/log.h"

namespace eng {

// ---- PhysicsWorld -----------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world, PhysicsSettings settings)
    : world_(world), settings_(settings), impl_(std::make_unique<Impl>(world, settings)) {
    // Components look the physics world up as a service in awake(), so one that wakes before this
    // line runs gets no record and stays out of the simulation.
    world_.add_system(this);
    world_.provide<PhysicsWorld>(this);
}

PhysicsWorld::~PhysicsWorld() {
    world_.remove_system(this);
    // The service is cleared only while it still names this object, so a physics world provided
    // later keeps its place.
    if (world_.service<PhysicsWorld>() == this)
        world_.provide<PhysicsWorld>(nullptr);
}

void PhysicsWorld::set_gravity(const Vec3& g) {
    if (!is_finite(g)) {
        log("physics: non-finite gravity refused");
        return;
    }
    Impl& m = *impl_;
    // Kept as well as handed to Bullet, because apply_mass reads it for bodies built later and for
    // kinematic ones, passed over below, that become dynamic.
    m.gravity = g;
    m.dynamics->setGravity(bt(g));
    // Bullet copies the world's gravity into a body when it is added: reach every body.
    for (auto& b : m.bodies)
        if (!b->owner->is_kinematic())
            b->body->setGravity(bt(g));
}

Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::set_collision_matrix(const std::array<uint32_t, 32>& matrix) {
    Impl& m = *impl_;
    if (m.matrix == matrix)
        return;
    // Pulls already asked for act before the rebuilds take bodies out of Bullet and put them back.
    m.flush_pulls();
    m.matrix = matrix;
    // Pairs already made were filtered by the old matrix: every object joins again.
    for (BodyRecord* b : std::vector<BodyRecord*>(m.inWorld))
        m.rebuild(*b);
    // Walks a copy, since make_static swaps each record out of the statics list and appends it
    // again, which would upset a loop over the list itself.
    for (ColliderRecord* r : std::vector<ColliderRecord*>(m.statics))
        m.make_static(*r);
}

bool PhysicsWorld::layers_collide(int a, int b) const {
    // Layers wrap to 0..31, so layer 33 reads row 1. Only a's row is read: the answer is the same
    // both ways round only if the matrix is symmetric.
    return (impl_->matrix[a & 31] >> (b & 31)) & 1u;
}

int PhysicsWorld::overlap_sphere(const Vec3& center, float radius, uint32_t layerMask,
                                 std::vector<Collider*>& out) {
    return impl_->overlap_sphere(center, radius, layerMask, out, queriesHitTriggers);
}

int PhysicsWorld::overlap_sphere(const Vec3& center, float radius, uint32_t layerMask,
                                 std::vector<OverlapHit>& out) {
    return impl_->overlap_sphere(center, radius, layerMask, out, queriesHitTriggers);
}

void PhysicsWorld::pull_bodies(const Vec3& center, float radius, uint32_t layerMask, Pull pull,
                               const void* context) {
    impl_->pull_bodies(center, radius, layerMask, pull, context, queriesHitTriggers);
}

bool PhysicsWorld::line_cast(const Vec3& start, const Vec3& end, uint32_t layerMask,
                             RaycastHit* hit) {
    return impl_->line_cast(start, end, layerMask, hit, queriesHitTriggers);
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           uint32_t layerMask, RaycastHit* hit) {
    const float length = glm::length(direction);
    // An infinite maxDistance passes this test and is cut to the reach below; NaN, negative
    // distances and a zero direction count as a miss, with hit left as it was.
    if (!is_finite(origin) || !std::isfinite(length) || length <= 0.0f || std::isnan(maxDistance) ||
        maxDistance < 0.0f)
        return false;
    // An endless ray ends far beyond the play area.
    const float reach = std::min(maxDistance, 1e5f);
    // The direction is brought to unit length, so maxDistance is in world units: direction (0, 0,
    // 2) with maxDistance 10 ends 10 units along z, not 20.
    return line_cast(origin, origin + direction / length * reach, layerMask, hit);
}

void PhysicsWorld::fixed_step(float step) {
    Impl& m = *impl_;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // steps.
    if (!(step > 0.0f) || !std::isfinite(step))
        return;
    // Set before anything that may rebuild a body, because apply_damping turns drag into Bullet's
    // damping for this step length.
    m.step = step;
    m.sync_scene();
    m.before_step();
    // With zero substeps allowed, Bullet takes exactly one step of the given length and neither
    // saves up leftover time nor interpolates poses.
    m.dynamics->stepSimulation(step, 0, step);
    m.after_step();
    // The written-back poses are the physics world's own: only what game code changes from
    // here on needs a look.
    m.syncedAt = m.world.change_clock();
    m.synced = false;
    m.collect_contacts();
    m.dispatch_contacts();
    // Pulls asked for from a contact callback act in the next step, as forces added now do;
    // applied here, they never wait past the frame that asked for them.
    m.flush_pulls();
}

void PhysicsWorld::begin_frame() {
    impl_->flush_pulls();  // asked for in a step whose physics step did not run
    impl_->synced = false;
}

int PhysicsWorld::body_count() const {
    // A dirty body stays out of Bullet until it is rebuilt, so waiting ones are settled first. An
    // enabled body that found the world full is not counted.
    impl_->settle();
    int n = 0;
    for (const BodyRecord* b : impl_->inWorld)
        n += b->inBullet;
    return n;
}

int PhysicsWorld::collider_count() const {
    impl_->settle();
    int n = 0;
    // Static colliders and triggers have an object of their own; a solid part of a body has none
    // and counts through its body, provided its shape is valid.
    for (const auto& r : impl_->colliders)
        if (r->enabled && (r->inWorld || (r->body && r->body->inBullet && r->valid)))
            ++n;
    return n;
}

PhysicsStats PhysicsWorld::stats() const {
    Impl& m = *impl_;
    // Work still waiting is done first, pulls before rebuilds, so the counters below include it.
    m.flush_pulls();
    m.settle();
    PhysicsStats s;
    s.pulls = m.pullCount;
    s.bodyBuilds = m.bodyBuilds;
    s.bodyRemovals = m.bodyRemovals;
    s.syncUpdates = m.syncUpdates;
    s.syncPoseReads = m.syncPoseReads;
    s.syncFieldReads = m.syncFieldReads;
    s.pairs = m.broadphase->getOverlappingPairCache()->getNumOverlappingPairs();
    s.pairBudgetReached = m.filter.budgetReached;
    return s;
}

// ---- Collider ---------------------------------------------------------------------------

Collider::~Collider() {
    // on_destroy() clears record_, so this does the work only for a collider that was not taken
    // down that way.
    if (physics_ && record_)
        on_destroy();
}

RigidBody* Collider::attached_rigidbody() const {
    // While a collider is disabled or pending, its record does not say where it belongs, so the
    // answer comes from a walk up the hierarchy. Otherwise a null body means it is static.
    if (record_ && record_->enabled && !record_->pending)
        return record_->body ? record_->body->owner : nullptr;
    return nearest_body(*this);
}

void Collider::fields_changed() {
    if (physics_ && record_)
        physics_->impl().fields_set(*record_);
}

void Collider::awake() {
    physics_ = world().service<PhysicsWorld>();
    // Without a physics world the component has no record, and its other callbacks return at once.
    if (!physics_ || record_)
        return;
    auto& m = physics_->impl();
    auto r = std::make_unique<ColliderRecord>();
    r->owner = this;
    r->gameObject = &game_object();
    r->kind = kind();
    // The serial is not reused, while the index is the record's present place in the list and
    // changes when another record is removed.
    r->serial = m.nextColliderSerial++;
    r->index = m.colliders.size();
    record_ = r.get();
    // The list owns the record; record_ is a plain pointer that on_destroy() must clear.
    m.colliders.push_back(std::move(r));
}

void Collider::on_enable() {
    if (!physics_ || !record_ || record_->enabled)
        return;
    auto& m = physics_->impl();
    m.flush_pulls();  // on the bodies as they were when the pulls were asked for
    ColliderRecord& r = *record_;
    r.enabled = true;
    r.queryLayer = game_object().layer();
    // The shape comes before the place: resolve() may make a static object at once, and that reads
    // the shape and its valid flag.
    m.build_shape(r);
    m.resolve(r);
}

void Collider::on_disable() {
    if (!physics_ || !record_ || !record_->enabled)
        return;
    auto& m = physics_->impl();
    m.flush_pulls();
    ColliderRecord& r = *record_;
    r.enabled = false;
    // The pending list holds plain pointers, so an entry left there would outlive the record once
    // on_destroy() frees it.
    if (r.pending) {
        r.pending = false;
        std::erase(m.pending, &r);
    }
    // A bound collider's body is rebuilt here at once, not marked dirty, so Bullet no longer
    // points at this shape when on_destroy() frees the record.
    m.unbind(r);
}

void Collider::on_destroy() {
    if (!physics_ || !record_)
        return;
    physics_->impl().flush_pulls();
    on_disable();
    auto& m = physics_->impl();
    if (record_->fieldsSet)
        std::erase(m.setColliders, record_);
    // The last record takes the freed place: of four records, removing index 1 moves record 3
    // there and sets its index to 1. Removing the last one swaps it with itself. pop_back() then
    // frees the record, so nothing may read it afterwards.
    const size_t i = record_->index;
    std::swap(m.colliders[i], m.colliders.back());
    m.colliders[i]->index = i;
    m.colliders.pop_back();
    record_ = nullptr;
}

// ---- RigidBody --------------------------------------------------------------------------

namespace {
// Returns true so that a caller can log and leave within one condition; the log is reached only
// for a bad value.
bool refuse(const RigidBody& rb, const char* what) {
    log("physics: refused a non-finite {} on '{}'", what, rb.game_object().path());
    return true;
}
}  // namespace

RigidBody::~RigidBody() {
    if (physics_ && record_)
        on_destroy();
}

void RigidBody::fields_changed() {
    if (physics_ && record_) {
        physics_->impl().flush_pulls();  // they read the kinematic flag as it was
        physics_->impl().fields_set(*record_);
    }
}

void RigidBody::awake() {
    physics_ = world().service<PhysicsWorld>();
    if (!physics_ || record_)
        return;
    auto& m = physics_->impl();
    auto b = std::make_unique<BodyRecord>();
    b->owner = this;
    b->object = &game_object();
    b->isBody = true;
    b->bodyId = m.nextBodyId++;
    b->index = m.bodies.size();
    // Collider lists handed on from destroyed bodies, with room for a craft's few colliders.
    b->colliders = world().kept_buffers<std::vector<ColliderRecord*>>().take(4);
    b->children = world().kept_buffers<std::vector<ColliderRecord*>>().take(4);
    // False leaves out the tree over child bounds that Bullet would otherwise keep up to date as
    // children come and go.
    b->compound = std::make_unique<btCompoundShape>(false);
    // Mass 1 and the empty shape only serve until rebuild() sets the real ones. There is no motion
    // state, so poses are set on the body directly.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &b->empty);
    b->body = m.bodyPool.make(info);
    // Collider objects store a ProxyInfo pointer too. The cast comes before the change to void, so
    // code reading the pointer back can use one type for both.
    b->body->setUserPointer(static_cast<ProxyInfo*>(b.get()));
    // The body does not fall asleep when it rests, so later forces and velocities act without
    // waking it first.
    b->body->setActivationState(DISABLE_DEACTIVATION);
    // With this flag Bullet leaves the body's gravity alone on joining the world; apply_mass and
    // set_gravity supply it.
    b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    GameObject& o = game_object();
    b->lastPos = o.position();
    b->lastRot = o.rotation();
    if (is_finite(b->lastPos) && is_finite(b->lastRot))
        b->body->setWorldTransform(pose(b->lastPos, b->lastRot));
    // These hold velocities set while there was no record, or those saved when an earlier record
    // was destroyed.
    b->body->setLinearVelocity(bt(startVelocity_));
    b->body->setAngularVelocity(bt(startAngularVelocity_));
    record_ = b.get();
    m.bodies.push_back(std::move(b));
}

void RigidBody::on_enable() {
    if (!physics_ || !record_ || record_->inWorld)
        return;
    auto& m = physics_->impl();
    m.flush_pulls();
    BodyRecord& b = *record_;
    GameObject& o = game_object();
    b.lastPos = o.position();
    b.lastRot = o.rotation();
    if (is_finite(b.lastPos) && is_finite(b.lastRot)) {
        const btTransform t = pose(b.lastPos, b.lastRot);
        b.body->setWorldTransform(t);
        // Bullet works out a kinematic body's velocity from the change since this transform, so an
        // old value would make the jump to the new pose look like motion.
        b.body->setInterpolationWorldTransform(t);
    }
    // The order matters: colliders are claimed first, the body is marked dirty next, and
    // add_body() then only lists it. Attaching waits for the rebuild, so the body joins Bullet
    // once, with its full shape and mass.
    m.claim_colliders(b, o, true);
    m.mark_dirty(b);
    m.add_body(b);
}

void RigidBody::on_disable() {
    if (!physics_ || !record_)
        return;
    physics_->impl().flush_pulls();
    // The colliders stay bound to the disabled body and do not become static; its triggers leave
    // Bullet with it.
    physics_->impl().remove_body(*record_);
}

void RigidBody::on_destroy() {
    if (!physics_ || !record_)
        return;
    auto& m = physics_->impl();
    m.flush_pulls();
    BodyRecord& b = *record_;
    // The enabled, dirty, set-fields and moves lists all hold plain pointers to this record, so it
    // must leave each of them before it is freed below.
    m.remove_body(b);
    m.forget(b);
    if (b.fieldsSet)
        std::erase(m.setBodies, &b);
    if (b.hasMovePosition || b.hasMoveRotation)
        std::erase(m.moves, &b);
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
    world().kept_buffers<std::vector<ColliderRecord*>>().give_back(b.colliders);
    world().kept_buffers<std::vector<ColliderRecord*>>().give_back(b.children);
    // Saved before the record is freed, so velocity() still answers and a later awake() starts
    // from the same motion.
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
    // A force on a disabled or kinematic body is dropped, not kept for later.
    if (!record_ || !record_->inWorld || isKinematic_)
        return;
    // The fields' pulls first, so the body's forces add up in the order they were asked for.
    physics_->impl().flush_pulls();
    // Only this body is rebuilt. It stays in the dirty queue, and the full settle() later passes
    // over it because its flag is clear.
    physics_->impl().settle(*record_);  // the mass it has in the world
    btRigidBody& b = *record_->body;
    const btVector3 f = bt(force);
    // For a body of mass 2 and a value of 10, Force accelerates it at 5 during the step,
    // Acceleration applies a force of 20 to reach 10, Impulse adds 5 to the velocity at once, and
    // VelocityChange adds 10 whatever the mass.
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // A zero inverse mass means Bullet treats the body as immovable, and dividing by it
            // would give an infinite force.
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
    if (!record_ || !record_->inWorld || isKinematic_)
        return;
    physics_->impl().flush_pulls();
    physics_->impl().settle(*record_);  // the inertia it has in the world
    btRigidBody& b = *record_->body;
    const btVector3 t = bt(torque);
    // World inertia tensor: R diag(I) R^T, from Bullet's inverse local inertia.
    auto inertia_times = [&b](const btVector3& v) {
        const btMatrix3x3& r = b.getWorldTransform().getBasis();
        const btVector3 inv = b.getInvInertiaDiagLocal();
        // The inertia is diagonal only in the body's own axes, so the vector is turned into them,
        // scaled per axis and turned back. An inverse inertia of 0.4 and a wanted 2 give a torque
        // of 5; an axis with inverse zero cannot turn and gets none.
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
    // A radius of zero or less means full force at any distance. Otherwise it fades linearly to
    // nothing at the edge: force 100, radius 10 and distance 4 give 60.
    if (radius > 0.0f) {
        const float distance = glm::length(p - explosionCenter);
        if (distance >= radius)
            return;
        falloff = 1.0f - distance / radius;
    }
    // Lowering the centre tilts the push upwards without making it stronger, and the falloff above
    // still uses the true centre. With the centre at the origin, a modifier of 1 and the body at
    // (3, 0, 0), the direction is (3, 1, 0) / 3.16, about (0.95, 0.32, 0).
    const Vec3 from = explosionCenter - Vec3(0.0f, upwardsModifier, 0.0f);
    const Vec3 d = p - from;
    const float length = glm::length(d);
    // A body sitting on the lowered centre has no direction to be pushed in, so it gets no force.
    if (length < 1e-6f)
        return;
    add_force(d / length * (force * falloff), mode);
}

void RigidBody::move_rotation(const Quat& rotation) {
    if (!is_finite(rotation) && refuse(*this, "rotation"))
        return;
    // Made unit length because a pose needs a pure rotation; the result is tested again, since the
    // first test saw only the input.
    const Quat q = glm::normalize(rotation);
    if (!record_ || !is_finite(q))
        return;
    // Nothing moves here: the target is stored, and a later call replaces it. on_destroy() looks
    // at the two move flags to know whether the body must leave the moves list.
    physics_->impl().ask_move(*record_);
    record_->hasMoveRotation = true;
    record_->moveRotation = q;
}

void RigidBody::move_position(const Vec3& position) {
    if (!is_finite(position) && refuse(*this, "position"))
        return;
    if (!record_)
        return;
    // Position and rotation have separate flags, so asking for one leaves a waiting request for
    // the other in place.
    physics_->impl().ask_move(*record_);
    record_->hasMovePosition = true;
    record_->movePosition = position;
}

}  // namespace eng
