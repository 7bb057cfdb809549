#pragma once
// The event log panel: keeps the newest entries (launches, collisions, crashes, losses) and
// shows them one per line, oldest first. Entries are recorded also while the panel is hidden.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class UI_Log_Control_CS : public eng::Component {
public:
    static inline eng::Ref<UI_Log_Control_CS> Instance;

    eng::Ref<eng::Text> logText;
    int maxLogNum = 10;

    // Adds one entry, dropping the oldest when more than maxLogNum are kept, and redraws.
    void Set_Log(std::string logString);
    // Posts to the scene's log, if the scene has one.
    static void Post(const std::string& line);

    void awake() override;
    void on_enable() override;

    template <class D>
    static void describe(D& d) {
        d.field("logText", &UI_Log_Control_CS::logText);
        d.field("maxLogNum", &UI_Log_Control_CS::maxLogNum);
        d.op("Set_Log", &UI_Log_Control_CS::Set_Log);
    }

private:
    void show();

    std::vector<std::string> logsList;
    std::string stringBuilder;
};
