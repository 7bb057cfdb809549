#pragma once
// The page around the game when it runs in a browser (page_web.cpp); on the desktop there is
// none and these do nothing (page_desktop.cpp).

#include "engine/input/sdl_input.h"
#include "engine/render/window.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/runner.h"

// The window fills the page: its size in CSS pixels (the drawable gets the device's pixels).
void page_window_config(eng::WindowConfig& config);

// Joins the page to the game being played: the page going hidden (switched away from, the
// phone locked, the tab closed) is the application going to the background and coming back
// (a rewind playing in slices lands first), and window.orbit answers the browser tests
// (dump(), rect(name), rewinding()). The four outlive the page.
void page_attach(eng::Engine& engine, eng::SdlInput& input, eng::Window& window,
                 eng::FrameRunner& runner);

// The game has ended (it quit, or played the frames it was asked to) and its options are saved:
// in a browser, where a page cannot close itself, the page says so and offers to play again.
void page_ended();
