#include "Scripts/Path_Prediction_CS.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Eight_Motion_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Layer_Settings_CS.h"
#include "Scripts/Planet_Rotation_CS.h"
#include "engine/core/world.h"

namespace {

// How far a collider reaches from the body's origin, whichever way the body turns: the
// prediction does not follow the craft's spin, so its hull is taken as the sphere around it.
float reach_of(const eng::Collider& c, const eng::Vec3& origin) {
    const eng::GameObject& o = c.game_object();
    const eng::Vec3 s = glm::abs(o.lossy_scale());
    const float largest = std::max({s.x, s.y, s.z});
    const eng::Vec3 centre = o.transform_point(c.center());
    float extent = 0.0f;
    if (const auto* sphere = dynamic_cast<const eng::SphereCollider*>(&c)) {
        extent = sphere->radius() * largest;
    } else if (const auto* box = dynamic_cast<const eng::BoxCollider*>(&c)) {
        extent = 0.5f * glm::length(box->size() * s);
    } else if (const auto* capsule = dynamic_cast<const eng::CapsuleCollider*>(&c)) {
        extent = 0.5f * std::max(capsule->height(), 2.0f * capsule->radius()) * largest;
    } else if (const auto* hull = dynamic_cast<const eng::ConvexCollider*>(&c)) {
        for (const eng::Vec3& p : hull->points())
            extent = std::max(extent, glm::length(o.transform_point(p) - centre));
    }
    return glm::length(centre - origin) + extent;
}

bool on_axis(const eng::Vec3& p) {
    const float tolerance = 1e-5f * (1.0f + glm::length(p));
    return std::abs(p.x) <= tolerance && std::abs(p.y) <= tolerance;
}

}  // namespace

void Path_Prediction_CS::start() {
    for (Planet_Gravity_CS* p : world().find_components<Planet_Gravity_CS>())
        planets.emplace_back(p);
    Show_Switch();
}

void Path_Prediction_CS::Show_Switch() {
    if (eng::Toggle* toggle = pathToggle.get())
        toggle->set_is_on_without_notify(General_Settings_CS::Show_Predicted_Path);
}

void Path_Prediction_CS::Switch_Path(eng::Toggle* toggle) {
    General_Settings_CS::Show_Predicted_Path = toggle->is_on();
    if (!General_Settings_CS::Show_Predicted_Path)
        hide();
}

void Path_Prediction_CS::late_update() {
    if (!General_Settings_CS::Show_Predicted_Path) {
        hide();
        return;
    }
    if (Game_Controller_CS::Is_Paused)
        return;  // the last path stays on screen
    Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    Debris_ID_CS* selected = registry ? registry->Selected_Debris_ID_Script.get() : nullptr;
    eng::RigidBody* body = selected ? selected->Body_Rigidbody.get() : nullptr;
    if (!body || !body->is_active_and_enabled()) {
        hide();
        return;
    }
    show(Predict(*body));
}

void Path_Prediction_CS::hide() {
    predicted.points.clear();
    if (eng::LineRenderer* line = pathLine.get()) {
        line->clear_points();
        line->clear_mark();
    }
}

void Path_Prediction_CS::show(const Predicted_Path& p) {
    eng::LineRenderer* line = pathLine.get();
    if (!line)
        return;
    line->set_points(p.points);
    if (p.end == Predicted_Path::End::Surface)
        line->set_mark(p.impact);
    else
        line->clear_mark();
}

void Path_Prediction_CS::build_tracks() {
    size_t used = 0;
    for (const eng::Ref<Planet_Gravity_CS>& ref : planets) {
        Planet_Gravity_CS* planet = ref.get();
        if (!planet || planet->Is_Midpoint || !planet->is_active_and_enabled())
            continue;
        if (tracks.size() <= used)
            tracks.emplace_back();
        Track& t = tracks[used++];
        t.planet = planet;
        t.levels.clear();
        t.moving = false;
        const eng::GameObject& centre = planet->centre_object();
        t.centre = centre.position();
        // The centre in the frame of the object being looked at, while nothing below moves:
        // a spin that turns it about its own axis does not move it.
        eng::Vec3 p(0.0f);
        for (const eng::GameObject* o = &centre; o; o = o->parent()) {
            Level level;
            level.position = o->local_position();
            level.rotation = o->local_rotation();
            level.scale = o->local_scale();
            const auto* eight = o->get_component<Eight_Motion_CS>();
            const auto* spin = o->get_component<Planet_Rotation_CS>();
            if (eight && eight->is_active_and_enabled()) {
                level.kind = Level::Kind::Eight;
                level.radius = eight->path_radius();
                level.countSpeed = eight->count_speed();
                level.count = eight->path_count();
            } else if (spin && spin->is_active_and_enabled() && (t.moving || !on_axis(p))) {
                level.kind = Level::Kind::Spin;
                level.angles = o->euler_angles();
                level.speed = spin->Rotation_Speed;
                level.worldScale = o->lossy_scale();
            }
            if (level.kind != Level::Kind::Fixed)
                t.moving = true;
            p = level.position + level.rotation * (level.scale * p);
            // A fixed object above a fixed one: one level that composes both, as the
            // engine composes world poses.
            if (!t.levels.empty() && level.kind == Level::Kind::Fixed &&
                t.levels.back().kind == Level::Kind::Fixed) {
                Level& below = t.levels.back();
                below.position = level.position + level.rotation * (level.scale * below.position);
                below.rotation = level.rotation * below.rotation;
                below.scale = level.scale * below.scale;
            } else {
                t.levels.push_back(level);
            }
        }
        t.surface = planet->Radius;
        if (const auto* sphere = centre.get_component<eng::SphereCollider>();
            sphere && sphere->is_active_and_enabled()) {
            const eng::Vec3 s = glm::abs(centre.lossy_scale());
            t.surface = sphere->radius() * std::max({s.x, s.y, s.z});
        }
    }
    tracks.resize(used);
}

// Moves a track's planet to where it is during physics step `step` (1 for the next one) of
// length h: each spin has turned once more before the field pulls in that step; a
// figure-eight moves once a frame, after the steps, so the next step still finds it where it
// is now and each later one where the frame before put it.
void Path_Prediction_CS::advance(Track& track, int step, float h) const {
    if (!track.moving)
        return;
    eng::Vec3 p(0.0f);
    eng::Vec3 offset(0.0f);
    for (Level& level : track.levels) {
        switch (level.kind) {
            case Level::Kind::Eight:
                if (step >= 2) {
                    level.position =
                        Eight_Motion_CS::Path_Position(level.radius, level.count, level.position.z);
                    level.count = Eight_Motion_CS::Advanced_Count(level.count, level.countSpeed, h);
                }
                p = level.position + level.rotation * (level.scale * p);
                break;
            case Level::Kind::Spin:
                level.angles = Planet_Rotation_CS::Spun_Angles(level.angles, level.speed, h);
                level.worldRotation = eng::euler_to_rotation(level.angles);
                // The spin sets the world angles: what hangs below turns with them, and the
                // object itself sits where its parents put it.
                offset += level.worldRotation * (level.worldScale * p);
                p = level.position;
                break;
            case Level::Kind::Fixed:
                p = level.position + level.rotation * (level.scale * p);
                break;
        }
    }
    track.centre = p + offset;
}

const Predicted_Path& Path_Prediction_CS::Predict(const eng::RigidBody& body) {
    Predicted_Path& out = predicted;
    out.points.clear();
    out.end = Predicted_Path::End::Horizon;
    out.planet = nullptr;
    out.impact = eng::Vec3(0.0f);
    const float h = world().time().fixed_step();
    out.step = h;

    eng::Vec3 x = body.position();
    eng::Vec3 v = body.velocity();
    if (!eng::is_finite(x) || !eng::is_finite(v))
        return out;
    out.points.push_back(x);

    // The colliders the fields would find on the craft, and how far its hull reaches.
    const eng::PhysicsWorld* physics = world().service<eng::PhysicsWorld>();
    const bool triggers = !physics || physics->queriesHitTriggers;
    colliders.clear();
    body.game_object().get_components_in_children(colliders);
    float pulls = 0.0f;
    float reach = 0.0f;
    for (const eng::Collider* c : colliders) {
        if (c->attached_rigidbody() != &body || !c->is_active_and_enabled())
            continue;
        reach = std::max(reach, reach_of(*c, x));
        const uint32_t layerBit = 1u << static_cast<unsigned>(c->game_object().layer());
        if ((static_cast<uint32_t>(Layer_Settings_CS::Gravity_Layer_Mask) & layerBit) &&
            (triggers || !c->is_trigger()))
            pulls += 1.0f;
    }

    build_tracks();
    const Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    const float horizon = std::isfinite(Horizon) ? std::max(Horizon, 0.0f) : 0.0f;
    // The last step may overrun the horizon by less than a step; never by a whole one.
    const int steps =
        static_cast<int>(std::min(std::ceil(horizon / h - 1e-3f), static_cast<float>(kMaxSteps)));
    const float damping = body.drag() > 0.0f ? 1.0f / (1.0f + body.drag() * h) : 1.0f;

    for (int step = 1; step <= steps; ++step) {
        eng::Vec3 a(0.0f);
        for (Track& t : tracks) {
            advance(t, step, h);
            const eng::Vec3 d = x - t.centre;
            const float field = t.planet->current_gravity_radius() + reach;
            if (glm::dot(d, d) <= field * field)
                a += t.planet->acceleration_at(d) * pulls;
        }
        // As the physics steps: the velocity first, then the position with the new velocity.
        v = v * damping + a * h;
        x = x + v * h;
        if (!eng::is_finite(x))
            break;
        out.points.push_back(x);
        for (const Track& t : tracks) {
            const eng::Vec3 d = x - t.centre;
            const float touch = t.surface + reach;
            if (t.surface > 0.0f && glm::dot(d, d) <= touch * touch) {
                const float distance = glm::length(d);
                out.end = Predicted_Path::End::Surface;
                out.planet = t.planet;
                out.impact =
                    t.centre + (distance > 0.0f ? d * (t.surface / distance) : eng::Vec3(0.0f));
                return out;
            }
        }
        if (registry && glm::dot(x, x) > registry->Limit_Sqr_Distance) {
            out.end = Predicted_Path::End::Play_Area;
            return out;
        }
    }
    return out;
}
