#pragma once
// The event log panel: keeps the newest entries (launches, collisions, crashes, losses) and
// shows them one per line, oldest first. Entries are recorded also while the panel is hidden.

#include <fmt/format.h>

#include <string>
#include <string_view>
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
    static void Post(std::string_view line);
    // Posts a formatted line, formatted on the stack: a full log posts without allocating.
    template <class... Args>
    static void Post(fmt::format_string<Args...> format, Args&&... args) {
        char line[256];
        const auto values = fmt::make_format_args(args...);
        const auto written = fmt::vformat_to_n(line, sizeof line, format, values);
        if (written.size > sizeof line)  // very long names: formatted on the heap, whole
            Post(std::string_view(fmt::vformat(format, values)));
        else
            Post(std::string_view(line, written.size));
    }

    void awake() override;
    void on_enable() override;

    template <class D>
    static void describe(D& d) {
        d.field("logText", &UI_Log_Control_CS::logText);
        d.field("maxLogNum", &UI_Log_Control_CS::maxLogNum);
        d.op("Set_Log", &UI_Log_Control_CS::Set_Log);
    }

private:
    void add(std::string_view entry);
    void show();

    std::vector<std::string> logsList;
    std::string stringBuilder;
};
