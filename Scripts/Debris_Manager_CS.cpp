#include "Scripts/Debris_Manager_CS.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "Scripts/UI_Log_Control_CS.h"
#include "engine/core/math.h"

namespace {
void set_text(const eng::Ref<eng::Text>& text, std::string value) {
    if (eng::Text* t = text.get())
        t->text = std::move(value);
}

// For the lines rewritten every frame: formatted into a buffer on the stack and copied only
// when the line reads differently, so a steady frame makes no new string.
template <class... Args>
void show_line(const eng::Ref<eng::Text>& text, fmt::format_string<Args...> format,
               Args&&... args) {
    eng::Text* t = text.get();
    if (!t)
        return;
    char line[128];
    const auto values = fmt::make_format_args(args...);
    const auto written = fmt::vformat_to_n(line, sizeof line, format, values);
    if (written.size > sizeof line) {  // a very long name: formatted on the heap, whole
        t->text = fmt::vformat(format, values);
        return;
    }
    const std::string_view now(line, written.size);
    if (t->text != now)
        t->text.assign(now);
}

// Whole-number floor modulo into 0 .. n-1 (n > 0).
int wrap(int value, int n) {
    return ((value % n) + n) % n;
}

// (index + step) wrapped into 0 .. n-1, for any two ints: each is wrapped before they are
// added, so a step near the int limits (a bound argument) cannot overflow.
int wrap_step(int index, int step, int n) {
    return wrap(wrap(index, n) + wrap(step, n), n);
}
}  // namespace

bool Debris_Manager_CS::Is_Out_Of_Area(const eng::GameObject* object) {
    const Debris_Manager_CS* registry = Instance.get();
    if (!registry || !object)
        return false;
    const eng::Vec3 p = object->position();
    return glm::dot(p, p) > registry->Limit_Sqr_Distance;
}

void Debris_Manager_CS::awake() {
    Instance = this;
    // Room for the largest crowd the limit allows, so launches and break-ups at the limit do
    // not grow the lists.
    const auto most =
        static_cast<size_t>(*std::max_element(General_Settings_CS::Debris_Limit_Array.begin(),
                                              General_Settings_CS::Debris_Limit_Array.end()));
    satelliteList.reserve(most);
    debrisList.reserve(most);
}

int Debris_Manager_CS::Debris_Count() const {
    const auto arriving = std::count_if(arrivingList.begin(), arrivingList.end(),
                                        [](const eng::Ref<Debris_ID_CS>& id) { return id.get(); });
    return static_cast<int>(satelliteList.size() + debrisList.size()) + static_cast<int>(arriving);
}

void Debris_Manager_CS::Note_Arriving(Debris_ID_CS* idScript) {
    // Those gone before they registered leave first, so the list holds at most the bodies
    // made since the last registrations (the limit bounds them).
    std::erase_if(arrivingList, [](const eng::Ref<Debris_ID_CS>& id) { return !id.get(); });
    arrivingList.emplace_back(idScript);
}

void Debris_Manager_CS::start() {
    Switch_Limit(0);
}

void Debris_Manager_CS::Receive_ID_Script(Debris_ID_CS* idScript, bool isSatellite) {
    // Now it counts as registered. Bodies register in the order they were made.
    if (auto it =
            std::find(arrivingList.begin(), arrivingList.end(), eng::Ref<Debris_ID_CS>(idScript));
        it != arrivingList.end())
        arrivingList.erase(it);
    if (!isSatellite) {
        debrisList.emplace_back(idScript);
        return;
    }
    char serial[32];
    const auto written = fmt::format_to_n(serial, sizeof serial, " #{:04d}", serialNum);
    idScript->Name.append(serial, std::min(written.size, sizeof serial));
    ++serialNum;
    satelliteList.emplace_back(idScript);
    selectedIndex = static_cast<int>(satelliteList.size()) - 1;
    Switch_Debris(0);
    UI_Log_Control_CS::Post("{} Launcehd.", idScript->Name);
}

void Debris_Manager_CS::Remove_ID(Debris_ID_CS* idScript, bool isSatellite) {
    const eng::Ref<Debris_ID_CS> handle(idScript);
    if (!isSatellite) {
        if (auto it = std::find(debrisList.begin(), debrisList.end(), handle);
            it != debrisList.end())
            debrisList.erase(it);
        return;
    }
    auto it = std::find(satelliteList.begin(), satelliteList.end(), handle);
    if (it == satelliteList.end())
        return;
    if (it - satelliteList.begin() < selectedIndex)
        --selectedIndex;
    satelliteList.erase(it);
}

void Debris_Manager_CS::Switch_Debris(int count) {
    if (satelliteList.empty()) {
        Selected_Debris_ID_Script = nullptr;
        selectedIndex = 0;
        return;
    }
    selectedIndex = wrap_step(selectedIndex, count, static_cast<int>(satelliteList.size()));
    Debris_ID_CS* selected = satelliteList[selectedIndex].get();
    Selected_Debris_ID_Script = selected;
    if (!selected)
        return;
    show_line(nameText, "{}", selected->Name);
    show_line(boostPeriodText, "Boost Time = {:.2f}", selected->Boost_Period);
}

void Debris_Manager_CS::Switch_Limit(int count) {
    Option_Data& options = *General_Settings_CS::Current_Option_Data;
    const int n = static_cast<int>(General_Settings_CS::Debris_Limit_Array.size());
    options.Debris_Limit_Index = wrap_step(options.Debris_Limit_Index, count, n);
    set_text(limitText, fmt::format("Limit = {}", General_Settings_CS::Debris_Limit()));
}

void Debris_Manager_CS::late_update() {
    if (Game_Controller_CS::Is_Paused)
        return;
    show_line(countText, "Satellite = {:03d} : Debris = {:03d}", satellite_count(), debris_count());
    if (eng::Text* t = countText.get()) {
        const int total = Debris_Count();
        const int limit = General_Settings_CS::Debris_Limit();
        if (total > limit)
            t->color = {1.0f, 0.0f, 0.0f, 1.0f};
        else if (total > limit - 50)
            t->color = {1.0f, 0.92156863f, 0.015686275f, 1.0f};
        else
            t->color = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    Debris_ID_CS* selected = Selected_Debris_ID_Script.get();
    if (!selected)
        return;
    show_line(closestPlanetText, "Closest = {}", Planet_Manager_CS::Closest_Planet_Name.view());
    show_line(surfaceDistText, "To surface = {:.1f}",
              Planet_Manager_CS::Closest_Planet_Surface_Dist);
    if (eng::RigidBody* body = selected->Body_Rigidbody.get())
        show_line(speedText, "Speed = {:.1f}", glm::length(body->velocity()));
}
