/*
 * Puts a randomly drawn craft at a random point around the launcher on each successful Launch.
 * start builds the ticket list that Launch draws from, so it has to run first. Launch turns its
 * own object to find the spawn point, makes the craft and writes spin, boost and velocity into the
 * components it finds there.
 */
#include "Scripts/Debris_Launcher_CS.h"

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Rotation_Control_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "Scripts/Planet_Rotation_CS.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {
template <class T>
T* first_in(eng::GameObject& root) {
    return root.get_component_in_children<T>(true);
}
}  // namespace

void Debris_Launcher_CS::start() {
    thisTransform = &game_object();
    if (Planet_Rotation_CS* pivot = rotationPivotScript.get())
        rotationPivotTransform = &pivot->game_object();
    // The bag: each deck position once per ticket, built once.
    debrisIndexList.clear();
    if (!debrisDeck)
        return;
    // Numbers 3 and 1 give the list 0, 0, 0, 1, so the first entry is drawn three times in four; a
    // Number of zero adds no ticket.
    for (size_t i = 0; i < debrisDeck->debrisProps.size(); ++i)
        for (int n = 0; n < debrisDeck->debrisProps[i].Number; ++n)
            debrisIndexList.push_back(static_cast<int>(i));
}

void Debris_Launcher_CS::Launch(float boostRate) {
    Planet_Gravity_CS* selected = Planet_Manager_CS::Selected_Planet_Script.get();
    eng::GameObject* p = selected ? selected->Planet_Transform.get() : nullptr;
    // With another selection it returns before the first draw, so the random sequence does not
    // move.
    if (!p || (p != planetTransform.get() && p != midPointTransform.get()))
        return;

    // Random draws in this order: pitch, yaw, roll, ticket.
    const float pitch = world().random().range(-45.0f, 45.0f);
    const float yaw = world().random().range(0.0f, 360.0f);
    thisTransform->set_euler_angles({pitch, yaw, 0.0f});
    const eng::Vec3 spawnPos = thisTransform->position() + thisTransform->forward() * planetRadius;
    const float roll = world().random().range(0.0f, 360.0f);
    // The roll is about the craft's own forward axis, which therefore still points away from the
    // launcher.
    const eng::Quat spawnRot =
        thisTransform->rotation() * eng::angle_axis(roll, eng::forward_axis());
    if (debrisIndexList.empty())
        return;
    const int ticket = world().random().range(0, static_cast<int>(debrisIndexList.size()));
    const eng::Template* prefab = debrisDeck->debrisProps[debrisIndexList[ticket]].Prefab;

    eng::GameObject* craft = eng::instantiate(*prefab, world(), spawnPos, spawnRot);
    if (!craft)
        return;
    if (auto* spin = first_in<Debris_Rotation_Control_CS>(*craft)) {
        spin->Rotation_Speed = rotationSpeed;
        spin->Rotation_Period = rotationPeriod;
    }
    // A range of 2 to 6 and a boostRate of 0.25 give 3 seconds. The rate is not clamped here, so a
    // value outside 0 to 1 leaves the range.
    const float period =
        boostClampPeriodRange.x + (boostClampPeriodRange.y - boostClampPeriodRange.x) * boostRate;
    if (auto* booster = first_in<Debris_Booster_Control_CS>(*craft)) {
        booster->Boost_Force = boostForce;
        booster->Boost_Period = period;
    }
    if (auto* body = first_in<eng::RigidBody>(*craft))
        body->set_velocity(Get_Initial_Velocity(spawnPos));
    if (auto* id = craft->get_component<Debris_ID_CS>())
        id->Boost_Period = period;
}

eng::Vec3 Debris_Launcher_CS::Get_Initial_Velocity(eng::Vec3 spawnPos) const {
    Planet_Rotation_CS* pivot = rotationPivotScript.get();
    eng::GameObject* pivotObject = rotationPivotTransform.get();
    eng::GameObject* anchor = anchorTransform.get();
    if (!pivot || !pivotObject || !anchor)
        return eng::Vec3(0.0f);
    const eng::Vec3 c = pivotObject->position();
    // Taken at the pivot's height, so r is the distance from its vertical axis and shrinks for
    // spawn points nearer the poles.
    const eng::Vec3 flat(spawnPos.x, c.y, spawnPos.z);
    const float r = glm::length(flat - c);
    // Circumference times turns per second, reading Rotation_Speed as degrees per second: r = 10
    // and -36 give 62.8 * 0.1, about 6.28. A positive Rotation_Speed makes the result point
    // backwards along the anchor.
    const float speed = 2.0f * r * 3.1415927f * (pivot->Rotation_Speed / -360.0f);
    return anchor->forward() * speed;
}
