// Per-step synchronisation: what game code changed in the scene reaches the Bullet world
// before a step or a query, moves asked for through bodies are applied, and body poses are
// written back to their objects after the step.

#include "engine/physics/private/physics_impl.h"

#include "engine/core/log.h"

namespace eng {

void PhysicsWorld::Impl::teleport(BodyRecord& b, const btTransform& t) {
    btRigidBody& body = *b.body;
    body.setWorldTransform(t);
    if (!b.owner->is_kinematic()) {
        body.setInterpolationWorldTransform(t);
        body.setInterpolationLinearVelocity(body.getLinearVelocity());
        body.setInterpolationAngularVelocity(body.getAngularVelocity());
    }
    if (b.inBullet)
        dynamics->updateSingleAabb(&body);
    place_triggers(b);
}

// Static colliders that game code moved go where their objects now are.
void PhysicsWorld::Impl::sync_statics() {
    for (ColliderRecord* r : statics) {
        const GameObject& o = r->owner->game_object();
        if (!o.changed_since(staticsSyncedAt))
            continue;
        const Vec3 p = o.position();
        const Quat q = o.rotation();
        if (same(p, r->lastPos) && same(q, r->lastRot))
            continue;
        if (!is_finite(p) || !is_finite(q)) {
            log("physics: '{}' has a non-finite pose; its collider stays where it was", o.path());
            r->lastPos = p, r->lastRot = q;
            continue;
        }
        r->lastPos = p, r->lastRot = q;
        ++syncUpdates;
        r->object->setWorldTransform(pose(p, q) * r->offset);
        dynamics->updateSingleAabb(r->object.get());
    }
    staticsSyncedAt = world.change_clock();
}

// A collider's fields, scale, layer and place under a body, as game code changed them since
// the last sync. Fields no setter touched since are those the shape was built from, so only
// the colliders set are compared field by field; the others are read for their object alone.
void PhysicsWorld::Impl::sync_collider(ColliderRecord& r, bool objectsChanged) {
    if (!r.enabled)
        return;
    syncFieldReads += r.fieldsSet;
    // With no object changed since the last sync, layers, scales and places are as the
    // last sync left them, and the collider's own fields are all there is to compare.
    if (!objectsChanged &&
        (r.owner->kind() == Collider::Kind::Sphere ? same_sphere(r)
                                                   : same_shape(r, r.params.scale)))
        return;
    const GameObject& co = *r.gameObject;
    const int layer = co.layer();
    if (layer != r.queryLayer) {
        r.queryLayer = layer;
        if (r.body && r.body->sphere == &r)
            r.body->sphereLayer = layer;
        if (r.body)
            note_children_layer(*r.body);
    }
    // The scale, the place under a body and the nearest body are read again only after a
    // change to the object or one above it. A body appearing above claims its colliders
    // itself.
    const bool moved = co.changed_since(syncedAt);
    syncPoseReads += moved;
    const Vec3 scale = moved ? co.lossy_scale() : r.params.scale;
    if (r.fieldsSet ? !same_shape(r, scale) : !same(scale, r.params.scale)) {
        ++syncUpdates;
        release_shape(r);
        build_shape(r);
        if (r.body) {
            mark_dirty(*r.body);
        } else if (!r.pending) {
            make_static(r);
        }
        return;
    }
    const Collider& c = *r.owner;
    if (r.body) {
        if (r.onBodyObject || !moved) {
            if (r.object && r.layer != co.layer()) {
                ++syncUpdates;
                mark_dirty(*r.body);
            }
            return;
        }
        if (nearest_body(c) != r.body->owner) {
            ++syncUpdates;
            resolve(r);
            return;
        }
        const GameObject& bo = r.body->owner->game_object();
        const btTransform local =
            pose(bo.position(), bo.rotation()).inverse() * collider_object_pose(r) * r.offset;
        if (!near_transform(local, r.local) || (r.object && r.layer != co.layer())) {
            ++syncUpdates;
            mark_dirty(*r.body);
        }
    } else if (!r.pending) {
        if (moved && nearest_body(c)) {
            ++syncUpdates;
            resolve(r);
        } else if (r.inWorld && r.layer != co.layer()) {
            ++syncUpdates;
            make_static(r);  // again, so the broadphase filters its pairs anew
        }
    }
}

// The colliders set are visited in their order in the world's list, whichever was set first,
// so the Bullet world changes in the order a walk of every collider would change it.
void PhysicsWorld::Impl::sync_colliders(bool objectsChanged) {
    if (objectsChanged) {
        for (size_t i = 0; i < colliders.size(); ++i)
            sync_collider(*colliders[i], true);
    } else {
        std::sort(
            setColliders.begin(), setColliders.end(),
            [](const ColliderRecord* a, const ColliderRecord* b) { return a->index < b->index; });
        for (ColliderRecord* r : setColliders)
            sync_collider(*r, false);
    }
    for (ColliderRecord* r : setColliders)
        r->fieldsSet = false;
    setColliders.clear();
}

// A body's own fields, layer and pose, as game code changed them since the last sync.
// The component is read only when a setter ran since the last sync (the fields are those
// applied otherwise), the object only when some object changed (its layer as the last sync
// applied it otherwise).
void PhysicsWorld::Impl::sync_body(BodyRecord& b, bool objectsChanged) {
    syncFieldReads += b.fieldsSet;
    const RigidBody& rb = *b.owner;
    const bool set = b.fieldsSet;
    if (b.dirty || (set && rb.is_kinematic() != b.appliedKinematic) ||
        (objectsChanged && b.object->layer() != b.layer)) {
        ++syncUpdates;
        rebuild(b);  // leaves and rejoins Bullet; keeps its slot in inWorld
    } else if (set && !same(rb.mass(), b.appliedMass)) {
        ++syncUpdates;
        apply_mass(b);
    } else if ((set && (!same(rb.drag(), b.appliedDrag) ||
                        !same(rb.angular_drag(), b.appliedAngularDrag))) ||
               step != b.appliedStep) {
        ++syncUpdates;
        apply_damping(b);
    }
    if (!objectsChanged || !b.object->changed_since(syncedAt))
        return;
    GameObject& o = *b.object;
    ++syncPoseReads;
    const Vec3 p = o.position();
    const Quat q = o.rotation();
    if (!same(p, b.lastPos) || !same(q, b.lastRot)) {
        ++syncUpdates;
        if (is_finite(p) && is_finite(q)) {
            teleport(b, pose(p, q));
            b.lastPos = p, b.lastRot = q;
        } else {
            log("physics: '{}' was given a non-finite pose; the body stays where it was", o.path());
            write_back(b);
        }
    }
}

// Every body is visited when an object changed or the fixed step did (each body's damping
// depends on it); otherwise only those whose fields were set, in their order in the world.
void PhysicsWorld::Impl::sync_bodies(bool objectsChanged) {
    if (objectsChanged || step != syncedStep) {
        for (size_t i = 0; i < inWorld.size(); ++i)
            sync_body(*inWorld[i], objectsChanged);
        syncedStep = step;
    } else {
        std::sort(setBodies.begin(), setBodies.end(), [](const BodyRecord* a, const BodyRecord* b) {
            return a->worldIndex < b->worldIndex;
        });
        for (BodyRecord* b : setBodies)
            if (b->inWorld)
                sync_body(*b, false);
    }
    for (BodyRecord* b : setBodies)
        b->fieldsSet = false;
    setBodies.clear();
}

// Everything game code changed in the scene since the last look: collider fields,
// scales, layers, places under bodies, body fields, moved objects.
void PhysicsWorld::Impl::sync_scene() {
    flush_pulls();
    const bool objectsChanged = world.change_clock() != syncedAt;
    flush_pending();
    sync_colliders(objectsChanged);
    flush_pending();
    settle();
    sync_bodies(objectsChanged);
    sync_statics();
    syncedAt = world.change_clock();
    synced = true;
}

// Static colliders are few (planets, scenery): queries always see where they are now.
void PhysicsWorld::Impl::ensure_synced() {
    if (!synced) {
        sync_scene();
    } else {
        settle();
        sync_statics();
    }
}

// Moves asked for through the body, in the bodies' order in the world, and the velocities
// contacts will report. A body out of the world keeps its move for when it is back.
void PhysicsWorld::Impl::before_step() {
    if (!moves.empty()) {
        std::sort(moves.begin(), moves.end(), [](const BodyRecord* a, const BodyRecord* b) {
            return a->worldIndex < b->worldIndex;
        });
        for (BodyRecord* m : moves) {
            BodyRecord& b = *m;
            if (!b.inWorld)
                continue;
            btTransform t = body_pose(b);
            if (b.hasMovePosition)
                t.setOrigin(bt(b.movePosition));
            if (b.hasMoveRotation)
                t.setRotation(bt(b.moveRotation));
            teleport(b, t);
        }
    }
    const btAlignedObjectArray<btRigidBody*>& bodies = dynamics->moving_bodies();
    for (int i = 0; i < bodies.size(); ++i)
        BodyPool::pre_step_velocity(*bodies[i]) = bodies[i]->getLinearVelocity();
}

void PhysicsWorld::Impl::write_back(BodyRecord& b) {
    write_back(b, b.body->getWorldTransform().getRotation());
}

void PhysicsWorld::Impl::write_back(BodyRecord& b, const btQuaternion& rotation) {
    // What the object reads back is kept, so rounding through a parent is not taken for a move.
    b.object->place(to_vec(b.body->getWorldTransform().getOrigin()), to_quat(rotation), b.lastPos,
                    b.lastRot);
}

void PhysicsWorld::Impl::after_step() {
    for (size_t i = 0; i < inWorld.size(); ++i) {
        BodyRecord& b = *inWorld[i];
        const bool moved = b.hasMovePosition || b.hasMoveRotation;
        b.hasMovePosition = b.hasMoveRotation = false;
        // The sync before the step applied the component's flag, and no game code ran since.
        if (b.appliedKinematic && !moved)
            continue;
        btRigidBody& body = *b.body;
        // The rotation is read off Bullet's basis once, for the check and the write-back.
        const btQuaternion rotation = body.getWorldTransform().getRotation();
        const btVector3& origin = body.getWorldTransform().getOrigin();
        const btVector3& velocity = body.getLinearVelocity();
        // x * 0 is 0 for every finite x and NaN for an infinite or NaN one: one test for all ten.
        const float probe = origin.x() * 0.0f + origin.y() * 0.0f + origin.z() * 0.0f +
                            rotation.x() * 0.0f + rotation.y() * 0.0f + rotation.z() * 0.0f +
                            rotation.w() * 0.0f + velocity.x() * 0.0f + velocity.y() * 0.0f +
                            velocity.z() * 0.0f;
        if (probe != 0.0f) {
            log("physics: the body on '{}' left the simulation's range; it is put back and "
                "stopped",
                b.owner->game_object().path());
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            teleport(b, pose(b.lastPos, b.lastRot));
            continue;
        }
        write_back(b, rotation);
        if (b.hasTriggers)
            place_triggers(b);
    }
    std::erase_if(moves,
                  [](const BodyRecord* b) { return !b->hasMovePosition && !b->hasMoveRotation; });
}

}  // namespace eng
