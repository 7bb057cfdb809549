#include "Scripts/UI_Log_Control_CS.h"

#include <algorithm>
#include <cctype>

void UI_Log_Control_CS::awake() {
    Instance = this;
}

void UI_Log_Control_CS::on_enable() {
    show();
}

void UI_Log_Control_CS::Set_Log(std::string logString) {
    add(logString);
}

void UI_Log_Control_CS::add(std::string_view entry) {
    // Past maxLogNum the oldest entry goes; its string takes the new text, so a full log
    // keeps the strings it has instead of making new ones.
    if (static_cast<int>(logsList.size()) + 1 > maxLogNum) {
        if (!logsList.empty()) {
            std::rotate(logsList.begin(), logsList.begin() + 1, logsList.end());
            logsList.back().assign(entry);
        }
    } else {
        logsList.emplace_back(entry);
    }
    stringBuilder.clear();
    for (const std::string& e : logsList) {
        stringBuilder += '\n';
        stringBuilder += e;
    }
    show();
}

void UI_Log_Control_CS::Post(std::string_view line) {
    if (UI_Log_Control_CS* log = Instance.get())
        log->add(line);
}

void UI_Log_Control_CS::show() {
    eng::Text* text = logText.get();
    if (!text)
        return;
    // Without its leading white space: the line break before the first entry and any blanks
    // the oldest entry starts with.
    size_t i = 0;
    while (i < stringBuilder.size() && std::isspace(static_cast<unsigned char>(stringBuilder[i])))
        ++i;
    text->text.assign(stringBuilder, i);
}
