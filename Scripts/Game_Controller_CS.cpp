/*
 * Runs the stage-wide controls: pausing, quitting, the cursor and reloading the scene. Is_Paused
 * and the time scale change together in Pause, and Quit and Reload_Scene do nothing while a rewind
 * replays frames.
 */
#include "Scripts/Game_Controller_CS.h"

#include "Scripts/Rewind_Control_CS.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

void Game_Controller_CS::awake() {
    Instance = this;
    Is_Paused = false;  // a newly loaded scene is never paused, whatever the last one left
}

void Game_Controller_CS::start() {
    if (auto* physics = world().service<eng::PhysicsWorld>())
        physics->set_gravity(eng::Vec3(0.0f));
}

void Game_Controller_CS::update() {
    if (world().input().key_down(eng::keys::Escape))
        Quit();
}

void Game_Controller_CS::Pause(bool isPaused) {
    world().time().set_time_scale(isPaused ? 0.0f : 1.0f);
    Is_Paused = isPaused;
}

void Game_Controller_CS::Quit() {
    if (Rewind_Control_CS::Replaying(world()))
        return;  // the player quits once, when they ask
    world().app().runInBackground = false;
    world().app().quit();
}

// Flips each flag on its own, so the two stay opposite only if they started that way.
void Game_Controller_CS::Switch_Cursor() {
    eng::Application& app = world().app();
    app.cursorVisible = !app.cursorVisible;
    app.cursorLocked = !app.cursorLocked;
}

void Game_Controller_CS::Reload_Scene() {
    if (Rewind_Control_CS::Replaying(world()))
        return;
    // awake clears Is_Paused but not the time scale, so a reload out of a pause restores it here.
    world().time().set_time_scale(1.0f);
    world().request_scene_load(world().scene_name());
}
