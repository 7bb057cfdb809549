#pragma once
// A link button: opens its address in the player's browser when pressed. Only http and https
// addresses are opened; anything else is refused and logged (see engine/io/browser.h).

#include <string>

#include "engine/core/component.h"

class Open_URL_CS : public eng::Component {
public:
    std::string url;
    // The address for builds for iOS; this desktop build opens `url`.
    std::string urlForIOS;

    void Open_URL();

    template <class D>
    static void describe(D& d) {
        d.field("url", &Open_URL_CS::url);
        d.field("urlForIOS", &Open_URL_CS::urlForIOS);
        d.op("Open_URL", &Open_URL_CS::Open_URL);
    }
};
