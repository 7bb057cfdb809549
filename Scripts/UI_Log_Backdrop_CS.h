#pragma once
// The event log's backdrop, fitted to the lines the log shows: none while the log is empty, so
// an empty log never darkens the planet behind it, and from the first entry on a panel that
// grows a line at a time up to the size the scene gives it. The panel is anchored at its
// bottom, so it grows upwards; the log text fills it from the top.

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class UI_Log_Backdrop_CS : public eng::Component {
public:
    // The log's text; its line breaks are counted (the log does not wrap its lines).
    eng::Ref<eng::Text> logText;
    // The dark panel behind the text, and the rect it is drawn in.
    eng::Ref<eng::Image> backdropImage;
    eng::Ref<eng::RectTransform> panelTransform;
    // Canvas units above and below the lines together (the text's inset in the panel).
    float padding = 12.0f;

    void start() override;
    void late_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("logText", &UI_Log_Backdrop_CS::logText);
        d.field("backdropImage", &UI_Log_Backdrop_CS::backdropImage);
        d.field("panelTransform", &UI_Log_Backdrop_CS::panelTransform);
        d.field("padding", &UI_Log_Backdrop_CS::padding);
    }

    // The lines of a text that does not wrap: 0 when it is empty.
    static int line_count(const std::string& text);

private:
    void fit();

    float fullHeight = 0.0f;  // the panel's height as the scene sets it: the most it grows to
    bool started = false;
};
