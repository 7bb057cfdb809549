#pragma once
// A small red "REC" mark in a corner of the screen while the game is being recorded (the
// --record flag), so a player knows that what they do is written down. Only its graphics are
// shown and hidden, so a recorded run and its replay dump the same.

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class UI_Record_Mark_CS : public eng::Component {
public:
    eng::Ref<eng::Image> markDot;
    eng::Ref<eng::Text> markText;

    void start() override;
    void late_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("markDot", &UI_Record_Mark_CS::markDot);
        d.field("markText", &UI_Record_Mark_CS::markText);
    }
};
