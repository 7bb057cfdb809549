// The Bullet world of a PhysicsWorld: its pools, broadphase, solver and dynamics world, and
// letting go of every record when it ends.

#include "engine/physics/private/physics_impl.h"

#include "engine/core/log.h"
#include "engine/physics/bullet_memory.h"

namespace eng {

namespace physics_detail {

bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // A full budget is checked first, on the proxies alone: a pile on one point brings every
    // pair of its bodies here again whenever one of them moves.
    const bool withStatic = ((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) &
                             btBroadphaseProxy::StaticFilter) != 0;
    if (!withStatic && pairs->getNumOverlappingPairs() >= budget) {
        if (!budgetReached)
            log("physics: bodies overlap in more than {} pairs (the pair budget); bodies that "
                "newly overlap beyond it pass through each other until pairs end",
                budget);
        budgetReached = true;
        return false;
    }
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

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    for (int i = 0; i < m_predictiveManifolds.size(); ++i)
        m_dispatcher1->releaseManifold(m_predictiveManifolds[i]);
    m_predictiveManifolds.resizeNoInitialize(0);
    if (m_nonStaticRigidBodies.size() > 0)
        createPredictiveContactsInternal(&m_nonStaticRigidBodies[0], m_nonStaticRigidBodies.size(),
                                         timeStep);
}

Solver::Solver() {
    room(m_tmpSolverBodyPool, 1024);
    room(m_tmpSolverContactConstraintPool, 2048);
    room(m_tmpSolverContactFrictionConstraintPool, 4096);
    room(m_orderTmpConstraintPool, 4096);
    room(m_orderFrictionConstraintPool, 4096);
}

btScalar Solver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                              btPersistentManifold** manifolds, int numManifolds,
                                              btTypedConstraint** constraints, int numConstraints,
                                              const btContactSolverInfo& info,
                                              btIDebugDraw* debug) {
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

}  // namespace physics_detail

btDefaultCollisionConstructionInfo PhysicsWorld::Impl::pools(const PhysicsSettings& s) {
    // The first thing a world does, before its collision configuration allocates.
    bullet_memory::install();
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = std::max(s.pairPoolSize, 64);
    info.m_defaultMaxCollisionAlgorithmPoolSize = std::max(s.pairPoolSize, 64);
    return info;
}

PhysicsWorld::Impl::Impl(World& w, const PhysicsSettings& s)
    : world(w), settings(s), config(pools(s)) {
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
    filter.pairs = broadphase->getOverlappingPairCache();
    filter.budget = std::max(settings.pairBudget, 0);
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    dynamics = std::make_unique<DynamicsWorld>(&dispatcher, broadphase.get(), &solver, &config);
    reserve_bullet_arrays();
    dynamics->setGravity(bt(gravity));
    // Bullet's default, made sure of: with warm starting the solver writes the impulse it
    // applied back to each contact point, and the contacts read it (see collect_contacts).
    dynamics->getSolverInfo().m_solverMode |= SOLVER_USE_WARMSTARTING;
    // Statics are placed by hand when they move; bodies never sleep, so they update anyway.
    dynamics->setForceUpdateAllAabbs(false);
    collector.out = &candidates;
    // Room for a busy step up front, so the first contacts and queries do not grow them.
    candidates.reserve(1024);
    touching.reserve(256);
    previous.reserve(256);
    fresh.reserve(64);
    pullHits.reserve(1024);
    pulls.reserve(16);
    pullsApplying.reserve(16);
    pullHistory.reserve(64);
}

void PhysicsWorld::Impl::reserve_bullet_arrays() {
    // The world's list of collision objects grows by doubling, a fresh block each time. (The
    // pair cache is left to grow by itself: its hash table is sized only as it grows.)
    const int objects = std::max(settings.reservedObjects, 16);
    dynamics->getCollisionObjectArray().reserve(objects);
    // Our own lists of bodies in the world, of colliders waiting for a body, of bodies asked to
    // move (spinning debris, every step) and of what game code set grow with the same crowd.
    inWorld.reserve(static_cast<size_t>(objects));
    pending.reserve(static_cast<size_t>(objects) / 4);
    moves.reserve(static_cast<size_t>(objects) / 4);
    setColliders.reserve(static_cast<size_t>(objects) / 16);
    setBodies.reserve(static_cast<size_t>(objects) / 16);
}

PhysicsWorld::Impl::~Impl() {
    // Every pair goes in one walk first: each object leaving Bullet would otherwise walk every
    // pair left, which for a large pile is the square of its size.
    struct DropAll : btOverlapCallback {
        bool processOverlap(btBroadphasePair&) override { return true; }
    } dropAll;
    broadphase->getOverlappingPairCache()->processAllOverlappingPairs(&dropAll, &dispatcher);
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

}  // namespace eng
