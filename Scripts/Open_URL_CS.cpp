/*
 * Opens the button's address in the browser, except while a rewind is replaying.
 */
#include "Scripts/Open_URL_CS.h"

#include "Scripts/Rewind_Control_CS.h"
#include "engine/io/browser.h"

void Open_URL_CS::Open_URL() {
    if (!Rewind_Control_CS::Replaying(world()))
        eng::open_in_browser(url);
}
