/*
 * Shows the mark's dot and text only while an input recorder exists, is open and has not failed,
 * checked at start and in every late update.
 */
#include "Scripts/UI_Record_Mark_CS.h"

#include "engine/core/world.h"
#include "engine/input/recorder.h"

void UI_Record_Mark_CS::start() {
    late_update();
}

void UI_Record_Mark_CS::late_update() {
    const eng::InputRecorder* recorder = world().service<eng::InputRecorder>();
    const bool recording = recorder && recorder->is_open() && !recorder->failed();
    if (eng::Image* dot = markDot.get())
        dot->set_enabled(recording);
    if (eng::Text* text = markText.get())
        text->set_enabled(recording);
}
