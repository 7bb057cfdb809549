#pragma once
// One stage of the stage menu, on the stage's model in the menu scene: what the menu shows for
// it and the scene it opens. The x of the object's local position is where the menu camera
// glides to when the stage is selected. Descriptions mark line breaks with "/return".

#include <string>

#include "engine/core/component.h"

class Menu_Stage_Data_CS : public eng::Component {
public:
    std::string Title;
    std::string Description_En;
    std::string Description_Jp;
    std::string Scene_Name;

    template <class D>
    static void describe(D& d) {
        d.field("Title", &Menu_Stage_Data_CS::Title);
        d.field("Description_En", &Menu_Stage_Data_CS::Description_En);
        d.field("Description_Jp", &Menu_Stage_Data_CS::Description_Jp);
        d.field("Scene_Name", &Menu_Stage_Data_CS::Scene_Name);
    }
};
