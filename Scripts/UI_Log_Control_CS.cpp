#include "Scripts/UI_Log_Control_CS.h"

#include <cctype>

namespace {
// The text without its leading white space: the line break before the first entry and any
// blanks the oldest entry starts with.
std::string trim_start(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}
}  // namespace

void UI_Log_Control_CS::awake() {
    Instance = this;
}

void UI_Log_Control_CS::on_enable() {
    show();
}

void UI_Log_Control_CS::Set_Log(std::string logString) {
    logsList.push_back(std::move(logString));
    if (static_cast<int>(logsList.size()) > maxLogNum)
        logsList.erase(logsList.begin());
    stringBuilder.clear();
    for (const std::string& entry : logsList) {
        stringBuilder += '\n';
        stringBuilder += entry;
    }
    show();
}

void UI_Log_Control_CS::Post(const std::string& line) {
    if (UI_Log_Control_CS* log = Instance.get())
        log->Set_Log(line);
}

void UI_Log_Control_CS::show() {
    if (eng::Text* text = logText.get())
        text->text = trim_start(stringBuilder);
}
