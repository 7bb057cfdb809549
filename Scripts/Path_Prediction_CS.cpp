#include "Scripts/Path_Prediction_CS.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Debris_Rocket_Control_CS.h"
#include "Scripts/Debris_Rotation_Control_CS.h"
#include "Scripts/Eight_Motion_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Layer_Settings_CS.h"
#include "Scripts/Planet_Rotation_CS.h"
#include "engine/core/world.h"

namespace {

bool on_axis(const eng::Vec3& p) {
    const float tolerance = 1e-5f * (1.0f + glm::length(p));
    return std::abs(p.x) <= tolerance && std::abs(p.y) <= tolerance;
}

float largest(const eng::Vec3& v) {
    return std::max({v.x, v.y, v.z});
}

// How far a kept course may lie from where a planet really is and still be its course: the
// prediction moves the planets with the engine's own functions, composed in another order,
// so the two agree to rounding, while a moving planet moves a tenth of a unit a step or more.
bool same_place(const eng::Vec3& a, const eng::Vec3& b) {
    const eng::Vec3 d = a - b;
    const float tolerance = 1e-3f + 1e-5f * glm::length(b);
    return glm::dot(d, d) <= tolerance * tolerance;
}

// Steps a slow frame may run (a third of a second at the full-speed step and more): a kept
// course is looked up that far on before it is laid again from the planets' present state.
constexpr int kStepsAFrameMayRun = 32;

// Steps of moving planets one frame lays at most (about a tenth of a millisecond): a course
// laid anew for a long horizon (at a slow time scale, on a stage of many moons) is laid over
// two or three frames, the path reaching as far as the course does meanwhile.
constexpr int kCourseStepsAFrame = 8000;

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
    shownCraft = selected;
    show(Predict(*body));
}

void Path_Prediction_CS::hide() {
    predicted.points.clear();
    shownCraft = nullptr;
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

eng::Json Path_Prediction_CS::Dump(eng::World& world) {
    if (!General_Settings_CS::Show_Predicted_Path)
        return nullptr;
    for (const Path_Prediction_CS* p : world.find_components<Path_Prediction_CS>()) {
        const Debris_ID_CS* craft = p->shownCraft.get();
        const Predicted_Path& path = p->predicted;
        if (!craft || path.points.empty())
            continue;
        const Planet_Gravity_CS* planet =
            path.end == Predicted_Path::End::Surface ? path.planet.get() : nullptr;
        const eng::Vec3& end = path.points.back();
        eng::Json out = eng::Json::object();
        out["craft"] = craft->Name;
        out["seconds"] = static_cast<float>(path.steps()) * path.step;
        out["end"] = {end.x, end.y, end.z};
        out["impact"] = planet ? eng::Json(planet->Name) : eng::Json(nullptr);
        out["impact_in_s"] = planet ? eng::Json(path.impact_in_seconds()) : eng::Json(nullptr);
        return out;
    }
    return nullptr;
}

// ---- The planets' course ----

bool Path_Prediction_CS::tracks_current() const {
    size_t used = 0;
    for (const eng::Ref<Planet_Gravity_CS>& ref : planets) {
        const Planet_Gravity_CS* planet = ref.get();
        if (!planet || planet->Is_Midpoint || !planet->is_active_and_enabled())
            continue;
        if (used >= tracks.size() || tracks[used].ref.get() != planet)
            return false;
        ++used;
    }
    return used == tracks.size();
}

void Path_Prediction_CS::build_tracks() {
    size_t used = 0;
    anyMoving = false;
    for (const eng::Ref<Planet_Gravity_CS>& ref : planets) {
        Planet_Gravity_CS* planet = ref.get();
        if (!planet || planet->Is_Midpoint || !planet->is_active_and_enabled())
            continue;
        if (tracks.size() <= used)
            tracks.emplace_back();
        Track& t = tracks[used++];
        t.ref = planet;
        t.planet = planet;
        t.levels.clear();
        t.moving = false;
        t.eights = false;
        t.spins = false;
        t.flown = 0;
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
                // Turned as euler_to_rotation turns: about y, then x (both fixed), then z.
                level.turnYX = glm::mat3_cast(eng::angle_axis(level.angles.y, eng::up_axis()) *
                                              eng::angle_axis(level.angles.x, eng::right_axis()));
                level.turnZ(level.angles.z);
                level.worldScale = o->lossy_scale();
            }
            if (level.kind != Level::Kind::Fixed)
                t.moving = true;
            t.eights = t.eights || level.kind == Level::Kind::Eight;
            t.spins = t.spins || level.kind == Level::Kind::Spin;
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
        anyMoving = anyMoving || t.moving;
        // What does not move is composed once: the fixed levels below the first that moves,
        // and those above the last, as one turn and shift.
        t.first = t.levels.size();
        t.last = 0;
        for (size_t i = 0; i < t.levels.size(); ++i) {
            if (t.levels[i].kind != Level::Kind::Fixed) {
                t.first = std::min(t.first, i);
                t.last = i;
            }
        }
        if (t.moving) {
            t.below = eng::Vec3(0.0f);
            for (size_t i = 0; i < t.first; ++i) {
                const Level& level = t.levels[i];
                t.below = level.position + level.rotation * (level.scale * t.below);
            }
            t.aboveTurn = glm::mat3(1.0f);
            t.aboveShift = eng::Vec3(0.0f);
            for (size_t i = t.last + 1; i < t.levels.size(); ++i) {
                const Level& level = t.levels[i];
                const glm::mat3 turn =
                    glm::mat3_cast(level.rotation) * glm::mat3(glm::vec3(level.scale.x, 0, 0),
                                                               glm::vec3(0, level.scale.y, 0),
                                                               glm::vec3(0, 0, level.scale.z));
                t.aboveTurn = turn * t.aboveTurn;
                t.aboveShift = level.position + turn * t.aboveShift;
            }
        }
        t.surface = planet->Radius;
        if (const auto* sphere = centre.get_component<eng::SphereCollider>();
            sphere && sphere->is_active_and_enabled()) {
            t.surface = sphere->radius() * largest(glm::abs(centre.lossy_scale()));
        }
    }
    tracks.resize(used);
}

// Where a track's levels put its planet's centre, each in its present state.
eng::Vec3 Path_Prediction_CS::compose(const Track& track) {
    eng::Vec3 p = track.below;
    eng::Vec3 offset(0.0f);
    for (size_t i = track.first; i <= track.last; ++i) {
        const Level& level = track.levels[i];
        if (level.kind == Level::Kind::Spin) {
            // The spin sets the world angles: what hangs below turns with them, and the
            // object itself sits where its parents put it.
            const eng::Vec3 q = level.worldScale * p;
            offset += level.turnYX * eng::Vec3(level.cosZ * q.x - level.sinZ * q.y,
                                               level.sinZ * q.x + level.cosZ * q.y, q.z);
            p = level.position;
        } else {
            p = level.position + level.rotation * (level.scale * p);
        }
    }
    return track.aboveTurn * p + track.aboveShift + offset;
}

// Moves a track's planet on by one physics step of length h, to where it is during the next
// step of its course: each spin has turned once more before the field pulls in that step; a
// figure-eight moves once a frame, after the steps, so the first step still finds it where it
// is now and each later one where the frame before put it. The spins are turned by the
// caller, after it has noted where the planet is seen at the end of the frame before.
void Path_Prediction_CS::advance(Track& track, float h) {
    ++track.flown;
    for (Level& level : track.levels) {
        if (level.kind == Level::Kind::Eight && track.flown >= 2) {
            level.position =
                Eight_Motion_CS::Path_Position(level.radius, level.count, level.position.z);
            level.count = Eight_Motion_CS::Advanced_Count(level.count, level.countSpeed, h);
        }
    }
}

// The course is kept from frame to frame: after n steps its step n is where the planets are
// seen now, so it is moved on by n and only the steps the horizon gained are laid. A course
// no longer the planets' (a rewind, another step length, a planet gone) is laid again.
void Path_Prediction_CS::lay_course(int steps, float h) {
    // The course's room is what the horizon needs, plus the steps a slow frame moves it on by:
    // it lies in the stage's memory, copied with every snapshot for rewinding.
    const size_t room = static_cast<size_t>(steps + kStepsAFrameMayRun + 2);
    bool fresh = !tracks_current() || h != courseStep || course.empty() || room > courseRoom;
    if (!fresh && anyMoving) {
        const size_t n = tracks.size();
        int moved = -1;
        const int furthest = std::min(courseSteps - 1, kStepsAFrameMayRun);
        for (int k = 0; k <= furthest && moved < 0; ++k) {
            const size_t slot = (courseStart + static_cast<size_t>(k)) % courseRoom;
            bool all = true;
            for (size_t t = 0; t < n && all; ++t)
                all = !tracks[t].moving || same_place(course[slot * n + t].seen,
                                                      tracks[t].planet->centre_object().position());
            if (all)
                moved = k;
        }
        if (moved < 0) {
            fresh = true;
        } else {
            courseStart = (courseStart + static_cast<size_t>(moved)) % courseRoom;
            courseSteps -= moved;
        }
    }
    if (fresh) {
        build_tracks();
        courseStep = h;
        courseRoom = room;
        course.assign(courseRoom * tracks.size(), Course_Step{});
        courseStart = 0;
        courseSteps = 0;
        for (size_t t = 0; t < tracks.size(); ++t)
            course[t].centre = course[t].seen = tracks[t].centre;
    }
    for (Track& t : tracks) {
        t.planet = t.ref.get();
        if (!t.moving)
            t.centre = t.planet->centre_object().position();
    }
    if (!anyMoving)
        return;
    const size_t n = tracks.size();
    int moving = 0;
    for (const Track& t : tracks)
        moving += t.moving;
    for (int budget = kCourseStepsAFrame / std::max(moving, 1); courseSteps < steps && budget > 0;
         --budget) {
        const size_t last = (courseStart + static_cast<size_t>(courseSteps)) % courseRoom;
        const size_t next = (last + 1) % courseRoom;
        for (size_t t = 0; t < n; ++t) {
            Track& track = tracks[t];
            if (!track.moving)
                continue;
            advance(track, h);
            // Seen after the frame of the last step: figure-eights moved on, spins not yet
            // (for a planet moved by one kind alone, that is where it is in one of the steps).
            if (track.eights && track.spins)
                course[last * n + t].seen = compose(track);
            for (Level& level : track.levels) {
                if (level.kind == Level::Kind::Spin) {
                    level.angles = Planet_Rotation_CS::Spun_Angles(level.angles, level.speed, h);
                    level.turnZ(level.angles.z);
                }
            }
            const eng::Vec3 centre = compose(track);
            course[next * n + t].centre = centre;
            if (!track.spins)
                course[last * n + t].seen = centre;
            else if (!track.eights)
                course[next * n + t].seen = centre;
        }
        ++courseSteps;
    }
}

eng::Vec3 Path_Prediction_CS::centre_of(size_t track, int step) const {
    if (!tracks[track].moving)
        return tracks[track].centre;
    const size_t slot = (courseStart + static_cast<size_t>(step)) % courseRoom;
    return course[slot * tracks.size() + track].centre;
}

// ---- The craft ----

// The craft's colliders in the body's frame, its booster and spin, and when its rocket
// stage's collider comes on, read as the physics and the ascent components hold them now.
void Path_Prediction_CS::read_craft(const eng::RigidBody& body, float h) {
    parts.clear();
    hullPoints.clear();
    climb = Climb{};
    partsReach = 0.0f;
    const eng::Vec3 origin = body.position();
    const eng::Quat back = glm::inverse(body.rotation());

    const eng::GameObject* top = &body.game_object();
    while (top->parent())
        top = top->parent();
    const auto* booster = top->get_component_in_children<Debris_Booster_Control_CS>();
    if (booster && (booster->body() != &body || !booster->is_active_and_enabled()))
        booster = nullptr;
    const Debris_Rocket_Control_CS* rocket = booster ? booster->rocket() : nullptr;
    const Debris_Rotation_Control_CS* spin =
        booster ? booster->spin() : top->get_component_in_children<Debris_Rotation_Control_CS>();
    if (spin && (spin->body() != &body || !spin->is_active_and_enabled()))
        spin = nullptr;
    if (booster) {
        climb.boosting = true;
        climb.count = booster->elapsed();
        climb.period = booster->Boost_Period;
        const eng::GameObject* thrust = booster->thrust_object();
        climb.push = thrust && body.mass() > 0.0f ? booster->Boost_Force / body.mass() : 0.0f;
        if (thrust)
            climb.up = back * thrust->up();
    }
    if (spin) {
        climb.spinning = true;
        climb.spinCount = spin->elapsed();
        climb.spinPeriod = spin->Rotation_Period;
        climb.spinSpeed = spin->Rotation_Speed;
    }
    // The stage's collider comes on in the frame whose time reaches its moment, after that
    // frame's step: the prediction takes a frame a step long, as the steps are at full speed.
    const float now = world().time().time();
    const eng::Collider* timed = rocket ? rocket->stage_collider() : nullptr;
    bool timerRuns = false;
    if (timed && !timed->is_active_and_enabled()) {
        const float wait = (rocket->collider_on_at() - now) / h;
        timerRuns = wait > -0.5f;
        climb.stageFrom = 1 + static_cast<int>(std::max(0.0f, std::ceil(wait - 0.25f)));
    }
    const eng::GameObject* stage = rocket ? rocket->stage_object() : nullptr;

    const eng::PhysicsWorld* physics = world().service<eng::PhysicsWorld>();
    const bool triggers = !physics || physics->queriesHitTriggers;
    colliders.clear();
    body.game_object().get_components_in_children(colliders);
    for (const eng::Collider* c : colliders) {
        if (c->attached_rigidbody() != &body)
            continue;
        const eng::GameObject& o = c->game_object();
        const bool on = c->is_active_and_enabled();
        Part part;
        if (stage && (&o == stage || o.is_descendant_of(*stage))) {
            part.when = Part::When::Stage;
            if (!on && !(c == timed && timerRuns))
                continue;
            part.from = c == timed && !on ? climb.stageFrom : 1;
        } else if (rocket && c == rocket->body_collider() && !on) {
            part.when = Part::When::Body;
        } else if (!on) {
            continue;
        }
        part.touches = !c->is_trigger();
        const uint32_t layerBit = 1u << static_cast<unsigned>(o.layer());
        part.pulled = (static_cast<uint32_t>(Layer_Settings_CS::Gravity_Layer_Mask) & layerBit) &&
                      (triggers || !c->is_trigger());
        part.kind = c->kind();
        part.centre = back * (o.transform_point(c->center()) - origin);
        part.rotation = back * o.rotation();
        const eng::Vec3 scale = o.lossy_scale();
        const eng::Vec3 s = glm::abs(scale);
        float extent = 0.0f;
        switch (c->kind()) {
            case eng::Collider::Kind::Sphere:
                part.radius = std::max(
                    std::abs(static_cast<const eng::SphereCollider*>(c)->radius()) * largest(s),
                    1e-4f);
                extent = part.radius;
                break;
            case eng::Collider::Kind::Box: {
                const auto* box = static_cast<const eng::BoxCollider*>(c);
                part.half = glm::max(glm::abs(box->size()) * s * 0.5f, eng::Vec3(1e-4f));
                // The physics rounds a box's edges by its margin inside the given extents.
                part.margin =
                    std::min(0.04f, 0.2f * std::min({part.half.x, part.half.y, part.half.z}));
                extent = glm::length(part.half);
                break;
            }
            case eng::Collider::Kind::Capsule: {
                const auto* capsule = static_cast<const eng::CapsuleCollider*>(c);
                part.axis = std::clamp(capsule->direction(), 0, 2);
                const float cross = std::max(s[(part.axis + 1) % 3], s[(part.axis + 2) % 3]);
                part.radius = std::max(std::abs(capsule->radius()) * cross, 1e-4f);
                part.halfSegment =
                    std::max(0.0f, std::abs(capsule->height()) * s[part.axis] * 0.5f - part.radius);
                extent = part.halfSegment + part.radius;
                break;
            }
            case eng::Collider::Kind::Convex: {
                const auto* hull = static_cast<const eng::ConvexCollider*>(c);
                part.firstPoint = static_cast<int>(hullPoints.size());
                eng::Vec3 lo(1e30f), hi(-1e30f);
                for (const eng::Vec3& p : hull->points()) {
                    const eng::Vec3 q = p * scale;
                    hullPoints.push_back(q);
                    lo = glm::min(lo, q);
                    hi = glm::max(hi, q);
                    extent = std::max(extent, glm::length(q));
                }
                part.pointCount = static_cast<int>(hullPoints.size()) - part.firstPoint;
                const eng::Vec3 ext = (hi - lo) * 0.5f;
                const float inner = std::max(std::min({ext.x, ext.y, ext.z}), 1e-4f);
                part.margin = std::min(0.02f, 0.1f * inner + 1e-4f);
                extent += part.margin;
                break;
            }
        }
        part.reach = glm::length(part.centre) + extent;
        partsReach = std::max(partsReach, part.reach);
        parts.push_back(part);
    }
}

bool Path_Prediction_CS::part_on(const Part& part, int step, bool separated) {
    switch (part.when) {
        case Part::When::Always:
            return true;
        case Part::When::Stage:
            return !separated && step >= part.from;
        case Part::When::Body:
            return separated;
    }
    return false;
}

// How far the point p lies outside the part posed at (x, r): as the physics measures it for a
// contact (a box with its margin's rounding, a hull by its corners), or as a field's reach is
// tested (sharp boxes).
float Path_Prediction_CS::gap(const Part& part, const eng::Vec3& x, const eng::Quat& r,
                              const eng::Vec3& p, bool contact) const {
    const eng::Vec3 q = glm::inverse(r * part.rotation) * (p - (x + r * part.centre));
    switch (part.kind) {
        case eng::Collider::Kind::Sphere:
            return glm::length(q) - part.radius;
        case eng::Collider::Kind::Box: {
            const eng::Vec3 inner = contact ? part.half - eng::Vec3(part.margin) : part.half;
            return glm::length(q - glm::clamp(q, -inner, inner)) - (contact ? part.margin : 0.0f);
        }
        case eng::Collider::Kind::Capsule: {
            eng::Vec3 onSegment(0.0f);
            onSegment[part.axis] = std::clamp(q[part.axis], -part.halfSegment, part.halfSegment);
            return glm::length(q - onSegment) - part.radius;
        }
        case eng::Collider::Kind::Convex: {
            // The nearest corner: a hull meets a sphere corner first unless a face is larger
            // than the sphere is curved, so this finds the touch at most a little late.
            float nearest = 1e30f;
            for (int i = 0; i < part.pointCount; ++i)
                nearest = std::min(
                    nearest, glm::length(q - hullPoints[static_cast<size_t>(part.firstPoint + i)]));
            return nearest - part.margin;
        }
    }
    return 1e30f;
}

// How far the point p lies outside the part for a contact, or, for a craft whose turn is not
// known, outside the sphere around the part.
float Path_Prediction_CS::shell(const Part& part, const eng::Vec3& x, const eng::Quat& r,
                                const eng::Vec3& p, bool anyTurn) const {
    return anyTurn ? glm::length(p - x) - part.reach : gap(part, x, r, p, true);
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
    eng::Quat r = body.rotation();
    if (!eng::is_finite(x) || !eng::is_finite(v) || !eng::is_finite(r))
        return out;
    out.points.push_back(x);

    read_craft(body, h);
    const float horizon = std::isfinite(Horizon) ? std::max(Horizon, 0.0f) : 0.0f;
    // The last step may overrun the horizon by less than a step; never by a whole one.
    const int steps =
        static_cast<int>(std::min(std::ceil(horizon / h - 1e-3f), static_cast<float>(kMaxSteps)));
    lay_course(steps, h);
    const Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    const float damping = body.drag() > 0.0f ? 1.0f / (1.0f + body.drag() * h) : 1.0f;
    // A tumbling craft turns in ways the path does not follow: where it would touch then
    // depends on how it has turned, so the path takes it as the sphere around it and ends,
    // without a ring, where that sphere would touch.
    const eng::Vec3 w = body.angular_velocity();
    const bool tumbling = !eng::is_finite(w) || glm::dot(w, w) > 1e-6f;
    const eng::Quat turn = eng::angle_axis(climb.spinSpeed * h, eng::right_axis());
    Climb c = climb;
    bool separated = false;

    const int flown = anyMoving ? std::min(steps, courseSteps) : steps;
    for (int step = 1; step <= flown; ++step) {
        // The fields pull first (they are older than the craft), once for each of its
        // colliders they find, from where the last step left it.
        int pulls = 0;
        for (const Part& part : parts)
            pulls += part.pulled && part_on(part, step, separated);
        eng::Vec3 a(0.0f);
        for (size_t t = 0; pulls > 0 && t < tracks.size(); ++t) {
            const eng::Vec3 centre = centre_of(t, step);
            const eng::Vec3 d = x - centre;
            const float sqr = glm::dot(d, d);
            const float field = tracks[t].planet->current_gravity_radius();
            if (sqr > (field + partsReach) * (field + partsReach))
                continue;
            int found = pulls;
            if (field < partsReach || sqr > (field - partsReach) * (field - partsReach)) {
                found = 0;
                for (const Part& part : parts)
                    found += part.pulled && part_on(part, step, separated) &&
                             gap(part, x, r, centre, false) <= field;
            }
            if (found > 0)
                a += tracks[t].planet->acceleration_at(d) * static_cast<float>(found);
        }
        // Then the booster pushes along the craft's up axis, or ends the ascent (the spin
        // stops with it and the craft's own collider takes over from the stage's), and the
        // spin turns the craft on.
        if (c.boosting) {
            if (c.count > c.period) {
                c.boosting = false;
                c.spinning = false;
                separated = true;
            } else {
                a += (r * c.up) * c.push;
                c.count += h;
            }
        }
        if (c.spinning) {
            if (c.spinCount > c.spinPeriod) {
                c.spinning = false;
            } else {
                r = glm::normalize(r * turn);
                c.spinCount += h;
            }
        }
        // The physics tests contact before it moves the craft: where the last step left it,
        // posed as it is now, against the planets where they are in this step.
        float nearest = 1e30f;
        size_t met = 0;
        for (size_t t = 0; t < tracks.size(); ++t) {
            const float surface = tracks[t].surface;
            const eng::Vec3 centre = centre_of(t, step);
            const eng::Vec3 d = x - centre;
            const float touch = surface + partsReach;
            if (surface <= 0.0f || glm::dot(d, d) > touch * touch)
                continue;
            for (const Part& part : parts) {
                if (!part.touches || !part_on(part, step, separated))
                    continue;
                const float g = shell(part, x, r, centre, tumbling) - surface;
                if (g < nearest) {
                    nearest = g;
                    met = t;
                }
            }
        }
        // However softly the craft comes down, the physics finds the contact: one it stops on
        // the surface from a little above touches the planet as one that reaches it does.
        if (nearest <= 0.0f) {
            const eng::Vec3 centre = centre_of(met, step);
            const eng::Vec3 d = x - centre;
            const float distance = glm::length(d);
            const float surface = tracks[met].surface;
            out.end = tumbling ? Predicted_Path::End::Tumbles : Predicted_Path::End::Surface;
            out.planet = tracks[met].planet;
            out.impact = centre + (distance > 0.0f ? d * (surface / distance) : eng::Vec3(0.0f));
            return out;
        }
        // As the physics steps: the velocity first, then the position with the new velocity.
        v = v * damping + a * h;
        x = x + v * h;
        if (!eng::is_finite(x))
            break;
        out.points.push_back(x);
        if (registry && glm::dot(x, x) > registry->Limit_Sqr_Distance) {
            out.end = Predicted_Path::End::Play_Area;
            return out;
        }
    }
    return out;
}
