#pragma once
// A one-time layout fix for large tablets: on a device whose model names an iPad, the object
// is scaled down and lifted; on every device the adjuster then removes itself.

#include "engine/core/component.h"

class UI_Adjuster_CS : public eng::Component {
public:
    float adjustScale = 0.8f;
    float adjustHeight = 128.0f;  // canvas units up

    void start() override;

    template <class D>
    static void describe(D& d) {
        d.field("adjustScale", &UI_Adjuster_CS::adjustScale);
        d.field("adjustHeight", &UI_Adjuster_CS::adjustHeight);
    }
};
