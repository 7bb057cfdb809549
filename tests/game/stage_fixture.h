#pragma once
// A small stage built in code on a headless engine: the controller, the body registry with
// its seven read-outs, the event log and one planet ("Rock", radius 20, at the origin, pulling
// nothing), with one physics step per frame. Spacecraft and fragments come from the shipped
// templates.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Game_Components.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/UI_Log_Control_CS.h"
#include "engine/io/content.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace stage {

constexpr float kStep = 0.02f;

class StageTest : public ::testing::Test {
public:
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    Debris_Manager_CS* registry = nullptr;
    UI_Log_Control_CS* log = nullptr;
    Planet_Gravity_CS* planet = nullptr;

    void SetUp() override {
        world.time().set_fixed_step(kStep);
        world.create_object("Controller")->add_component<Game_Controller_CS>();

        eng::GameObject* r = world.create_object("Registry");
        registry = r->add_component<Debris_Manager_CS>();
        for (eng::Ref<eng::Text>* field :
             {&registry->countText, &registry->limitText, &registry->nameText,
              &registry->closestPlanetText, &registry->surfaceDistText, &registry->speedText,
              &registry->boostPeriodText})
            *field = world.create_object("Readout", r)->add_component<eng::Text>();

        eng::GameObject* l = world.create_object("Log");
        log = l->add_component<UI_Log_Control_CS>();
        log->logText = world.create_object("Log_Text", l)->add_component<eng::Text>();

        eng::GameObject* p = world.create_object("Rock");
        p->set_layer(15);
        p->add_component<eng::SphereCollider>()->set_radius(20.0f);
        planet = p->add_component<Planet_Gravity_CS>();
        planet->Planet_Transform = p;
        planet->Name = "Rock";
        step();
    }

    void step(int count = 1) { headless.frames(count, kStep); }

    // Starts over on an empty world with fresh statics (for a table of cases in one test).
    void fresh_stage() {
        world.clear();
        reset_game_statics();
        SetUp();
    }

    eng::GameObject* spawn(const std::string& name, eng::Vec3 at,
                           eng::Quat rotation = eng::identity_rotation()) {
        std::string error;
        const eng::Template* t = headless.engine().content().get_template(name, error);
        EXPECT_NE(t, nullptr) << error;
        return t ? eng::instantiate(*t, world, at, rotation) : nullptr;
    }

    // A spacecraft past its ascent (stage dropped without pieces), coasting at `velocity`.
    eng::GameObject* craft(eng::Vec3 at, eng::Vec3 velocity, const std::string& name = "Sat_A") {
        return test::coasting_craft(headless.engine(), at, velocity, name);
    }

    static eng::RigidBody* body_of(eng::GameObject* top) {
        return top->get_component<Debris_ID_CS>()->Body_Rigidbody.get();
    }

    // Identities that count against the limit without a body: `count` fragments.
    void fill_registry(int count) {
        for (int i = 0; i < count; ++i) {
            auto* id = world.create_object("Filler")->add_component<Debris_ID_CS>();
            test::set_field(*id, "isSatellite", "false");
        }
        step();
    }

    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(log->logText->text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    template <class T>
    int live() const {
        return static_cast<int>(world.find_components<T>().size());
    }
};

}  // namespace stage
