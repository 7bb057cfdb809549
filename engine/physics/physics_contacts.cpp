// Contacts: the touching pairs read from Bullet's manifolds after a step, new ones told to
// the components on both sides, triggers told of what enters them.

#include "engine/physics/private/physics_impl.h"

namespace eng {

ColliderRecord* PhysicsWorld::Impl::collider_of(const btCollisionObject* o, int index) {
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

void PhysicsWorld::Impl::collect_contacts() {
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
            t.a = c0->serial;
            t.b = c1->serial;
            t.manifold = m;
            t.point = p;
            // A point a little apart touches when the solver pushed on it: a body coming down
            // on a surface from within Bullet's contact distance is stopped on it by that push,
            // not by an overlap, and one that slides on a curved surface (a craft on a planet)
            // is found a little above it at every step's test, as a straight step leaves the
            // curve. Points the solver left alone (a hovering body, one passing or rising
            // off) are only near. The impulse is the one of this step's solving, written back
            // to the point (the world keeps warm starting on for that).
            t.near = pt.getDistance() > 0.0f && !(pt.getAppliedImpulse() > 0.0f);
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

    // A pair starts touching at a point at distance <= 0 or one the solver pushed on, and
    // keeps touching while Bullet keeps any point for it (up to its contact breaking
    // distance), so a resting body whose contact wavers around 0 is not reported again every
    // few steps. New pairs: touching in this step's sorted set, not in the last one's.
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

PhysicsWorld::Impl::NewContact PhysicsWorld::Impl::describe(const Touch& t) {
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
            n.velocity[s] = to_vec(BodyPool::pre_step_velocity(*r.body->body));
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
void PhysicsWorld::Impl::dispatch_contacts() {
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

}  // namespace eng
