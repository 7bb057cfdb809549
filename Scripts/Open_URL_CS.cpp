#include "Scripts/Open_URL_CS.h"

#include "engine/io/browser.h"

void Open_URL_CS::Open_URL() {
    eng::open_in_browser(url);
}
