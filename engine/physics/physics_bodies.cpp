// Bodies and standalone collision objects: static colliders and triggers on bodies as objects
// of their own, a body's shape, mass and damping built from its colliders, joining and
// leaving the Bullet world, and which body each collider belongs to.

#include "engine/physics/private/physics_impl.h"

#include "engine/core/log.h"

namespace eng {

// A static collider's proxy is in the static group, so the pair filter can tell it from a
// body's part without reading the collision object.
void PhysicsWorld::Impl::add_object(btCollisionObject* o, bool isStatic) {
    dynamics->addCollisionObject(
        o, isStatic ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::DefaultFilter,
        btBroadphaseProxy::AllFilter);
    ++objectsInWorld;
}

void PhysicsWorld::Impl::remove_object(btCollisionObject* o) {
    dynamics->removeCollisionObject(o);
    --objectsInWorld;
}

bool PhysicsWorld::Impl::room_for_one_more(ProxyInfo& who, const GameObject& o) {
    if (settings.broadphase != PhysicsSettings::Broadphase::AxisSweep ||
        objectsInWorld + 2 < settings.maxObjects) {
        who.refusedLogged = false;
        return true;
    }
    if (!who.refusedLogged)
        log("physics: the world is full ({} objects); '{}' is left out", objectsInWorld, o.path());
    who.refusedLogged = true;
    return false;
}

void PhysicsWorld::Impl::remove_standalone(ColliderRecord& r) {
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

btTransform PhysicsWorld::Impl::collider_object_pose(const ColliderRecord& r, Vec3* p, Quat* q) {
    const GameObject& o = r.owner->game_object();
    const Vec3 pos = o.position();
    const Quat rot = o.rotation();
    if (p)
        *p = pos;
    if (q)
        *q = rot;
    return pose(pos, rot);
}

void PhysicsWorld::Impl::make_static(ColliderRecord& r) {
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
    add_object(r.object.get(), true);
    r.inWorld = true;
    r.staticIndex = statics.size();
    statics.push_back(&r);
}

void PhysicsWorld::Impl::place_triggers(BodyRecord& b) {
    if (!b.hasTriggers)
        return;
    const btTransform t = body_pose(b);
    for (ColliderRecord* c : b.colliders) {
        if (!c->object)
            continue;
        c->object->setWorldTransform(t * c->local);
        if (c->inWorld)
            dynamics->updateSingleAabb(c->object.get());
    }
}

void PhysicsWorld::Impl::note_children_layer(BodyRecord& b) {
    b.childrenLayer = b.children.empty() ? -1 : b.children[0]->queryLayer;
    for (const ColliderRecord* c : b.children)
        if (c->queryLayer != b.childrenLayer)
            b.childrenLayer = -1;
}

// Rebuilds the body's shape, mass, damping and trigger objects from its bound colliders.
// The body leaves the world while this runs, so Bullet forgets its old pairs.
void PhysicsWorld::Impl::rebuild(BodyRecord& b) {
    b.dirty = false;
    ++bodyBuilds;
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
        c->dynamic = !rb.is_kinematic();
        const GameObject& co = c->owner->game_object();
        c->local = &co == &bo ? c->offset : inverse * collider_object_pose(*c) * c->offset;
        if (c->valid && !c->trigger)
            b.children.push_back(c);
    }
    b.direct = b.children.size() == 1 && is_identity(b.children[0]->local);
    b.sphere = nullptr;
    if (b.direct && b.children[0]->owner->kind() == Collider::Kind::Sphere &&
        std::memcmp(&b.children[0]->local, &btTransform::getIdentity(), sizeof(btTransform)) == 0) {
        b.sphere = b.children[0];
        b.sphereRadius = b.sphere->radius;
        b.sphereLayer = b.sphere->queryLayer;
    }
    note_children_layer(b);
    // How far from the body's origin its solid colliders reach at most, from each shape's
    // bounding sphere (which holds its margin too): a field farther away than that can skip
    // testing them one by one.
    b.reach = 0.0f;
    for (const ColliderRecord* c : b.children) {
        btVector3 centre;
        btScalar radius = 0.0f;
        c->shape->getBoundingSphere(centre, radius);
        const float r = (c->local * centre).length() + radius;
        b.reach = std::isfinite(r) ? std::max(b.reach, r) : INFINITY;
    }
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
    b.hasTriggers = false;
    for (ColliderRecord* c : b.colliders) {
        const bool wantObject = c->valid && c->trigger;
        if (!wantObject) {
            remove_standalone(*c);
            continue;
        }
        b.hasTriggers = true;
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

void PhysicsWorld::Impl::apply_mass(BodyRecord& b) {
    RigidBody& rb = *b.owner;
    btRigidBody& body = *b.body;
    b.appliedMass = rb.mass();
    b.appliedKinematic = rb.is_kinematic();
    b.dynamic = !rb.is_kinematic();
    if (rb.is_kinematic()) {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setCcdMotionThreshold(0.0f);
    } else {
        const float m = sanitized_mass(rb.mass());
        if (!(std::isfinite(rb.mass()) && rb.mass() > 0.0f))
            log("physics: body on '{}' has mass {}; using {}", rb.game_object().path(), rb.mass(),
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

void PhysicsWorld::Impl::apply_damping(BodyRecord& b) {
    RigidBody& rb = *b.owner;
    b.appliedDrag = rb.drag();
    b.appliedAngularDrag = rb.angular_drag();
    b.appliedStep = step;
    b.body->setDamping(damping_for(rb.drag(), step), damping_for(rb.angular_drag(), step));
}

// Into and out of the Bullet world, with the body's trigger objects.
void PhysicsWorld::Impl::attach(BodyRecord& b) {
    b.layer = b.owner->game_object().layer();
    if (b.inBullet || !room_for_one_more(b, b.owner->game_object()))
        return;
    dynamics->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter,
                           btBroadphaseProxy::AllFilter);
    ++objectsInWorld;
    b.inBullet = true;
    for (ColliderRecord* c : b.colliders) {
        if (c->object && !c->inWorld && room_for_one_more(*c, c->owner->game_object())) {
            add_object(c->object.get(), false);
            c->inWorld = true;
        }
    }
}

void PhysicsWorld::Impl::detach(BodyRecord& b) {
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
    ++bodyRemovals;
}

// A body whose colliders changed is rebuilt once, before the world is next stepped, queried
// or counted: a body and its colliders joining one by one (a scene loading) would otherwise
// rebuild it, and take it out of Bullet, once per collider, and every removal from Bullet
// walks every overlapping pair.
void PhysicsWorld::Impl::mark_dirty(BodyRecord& b) {
    b.dirty = true;
    if (!b.queued) {
        b.queued = true;
        dirty.push_back(&b);
    }
}

void PhysicsWorld::Impl::settle(BodyRecord& b) {
    if (!b.dirty)
        return;
    rebuild(b);
    if (b.inBullet)
        place_triggers(b);
}

void PhysicsWorld::Impl::settle() {
    if (dirty.empty())
        return;
    flush_pulls();  // the bodies they were asked for
    for (size_t i = 0; i < dirty.size(); ++i) {
        dirty[i]->queued = false;
        settle(*dirty[i]);
    }
    dirty.clear();
}

void PhysicsWorld::Impl::forget(BodyRecord& b) {
    if (b.queued)
        std::erase(dirty, &b);
    b.queued = false;
}

// Joining and leaving the list of enabled bodies keeps the others in their places. A dirty
// body joins Bullet when it is rebuilt.
void PhysicsWorld::Impl::add_body(BodyRecord& b) {
    if (b.inWorld)
        return;
    b.inWorld = true;
    b.worldIndex = inWorld.size();
    inWorld.push_back(&b);
    if (!b.dirty)
        attach(b);
}

void PhysicsWorld::Impl::remove_body(BodyRecord& b) {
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
void PhysicsWorld::Impl::release_shape(ColliderRecord& r) {
    if (r.body) {
        BodyRecord& b = *r.body;
        detach(b);
        b.body->setCollisionShape(&b.empty);
        while (b.compound->getNumChildShapes() > 0)
            b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
        b.children.clear();
        b.direct = false;
        b.sphere = nullptr;
        mark_dirty(b);
    }
    remove_standalone(r);
}

void PhysicsWorld::Impl::unbind(ColliderRecord& r) {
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

void PhysicsWorld::Impl::bind(ColliderRecord& r, BodyRecord& b) {
    remove_standalone(r);
    r.body = &b;
    r.onBodyObject = &r.owner->game_object() == &b.owner->game_object();
    b.colliders.push_back(&r);
    mark_dirty(b);
}

// Finds the collider its place: a body above it, static, or waiting for a body that has
// not woken yet.
void PhysicsWorld::Impl::resolve(ColliderRecord& r) {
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

void PhysicsWorld::Impl::flush_pending() {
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
void PhysicsWorld::Impl::claim_colliders(BodyRecord& b, GameObject& o, bool isRoot) {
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
        r.onBodyObject = &r.owner->game_object() == &b.owner->game_object();
        b.colliders.push_back(&r);
    }
    for (GameObject* child : o.children())
        if (child->alive())
            claim_colliders(b, *child, false);
}

}  // namespace eng
