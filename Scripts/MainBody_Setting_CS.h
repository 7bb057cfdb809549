#pragma once
// Authoring notes on a body template: how it was assembled (mass, mesh, materials, collision
// meshes). Nothing reads it while a stage runs.

#include <string>
#include <vector>

#include "engine/core/component.h"

class MainBody_Setting_CS : public eng::Component {
public:
    float Body_Mass = 2000.0f;
    std::string Body_Mesh;
    int Materials_Num = 1;
    std::vector<std::string> Materials;
    int Colliders_Num = 0;
    std::vector<std::string> Colliders_Mesh;
    bool Has_Changed = false;

    template <class D>
    static void describe(D& d) {
        d.field("Body_Mass", &MainBody_Setting_CS::Body_Mass);
        d.field("Body_Mesh", &MainBody_Setting_CS::Body_Mesh);
        d.field("Materials_Num", &MainBody_Setting_CS::Materials_Num);
        d.field("Materials", &MainBody_Setting_CS::Materials);
        d.field("Colliders_Num", &MainBody_Setting_CS::Colliders_Num);
        d.field("Colliders_Mesh", &MainBody_Setting_CS::Colliders_Mesh);
        d.field("Has_Changed", &MainBody_Setting_CS::Has_Changed);
    }
};
