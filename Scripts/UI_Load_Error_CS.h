#pragma once
// Tells the player on screen that a scene could not be opened: the text's own words (the
// scene's, which UI_Switch_Language_CS puts in Japanese on a Japanese system) and, below them,
// the loader's error, which names the file, object and field. Hidden until a load has failed;
// it takes the error from the world, so each failure shows once.

#include <string>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class UI_Load_Error_CS : public eng::Component {
public:
    void start() override;
    void update() override;

    template <class D>
    static void describe(D&) {}

private:
    void Show_Failed_Load();

    eng::Ref<eng::Text> thisText;
    std::string headline;
};
