/*
 * Counts the log's lines in every late update and sizes the panel behind them, hiding its image
 * when there are none.
 */
#include "Scripts/UI_Log_Backdrop_CS.h"

#include <algorithm>
#include <cmath>

int UI_Log_Backdrop_CS::line_count(const std::string& text) {
    if (text.empty())
        return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void UI_Log_Backdrop_CS::start() {
    // The scene's height has to be read before the first fit overwrites it.
    if (const eng::RectTransform* panel = panelTransform.get())
        fullHeight = panel->sizeDelta.y;
    started = true;
    fit();
}

void UI_Log_Backdrop_CS::late_update() {
    fit();
}

void UI_Log_Backdrop_CS::fit() {
    const eng::Text* text = logText.get();
    if (!started || !text)
        return;
    const int lines = line_count(text->text);
    if (eng::Image* image = backdropImage.get())
        image->set_enabled(lines > 0);
    eng::RectTransform* panel = panelTransform.get();
    if (!panel || lines == 0)
        return;
    const float pad = std::isfinite(padding) ? std::max(padding, 0.0f) : 0.0f;
    // Rounded up to whole units, with the scene's height as the limit.
    panel->sizeDelta.y = std::min(fullHeight, std::ceil(text->block_height(lines) + pad));
}
