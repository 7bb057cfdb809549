/*
 * Empty bodies let run_presented make the page calls without platform checks.
 */
#include "app/page.h"

void page_window_config(eng::WindowConfig&) {}
void page_attach(eng::Engine&, eng::SdlInput&, eng::Window&, eng::FrameRunner&) {}
void page_ended() {}
