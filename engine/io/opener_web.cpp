#include <emscripten.h>

#include "engine/core/log.h"
#include "engine/io/private/opener.h"

namespace eng::detail {

// A new tab of the player's browser, with no way back to the game's page (noopener). The
// address has been checked already: http or https, no blank or control character.
bool start_opener(const std::vector<std::string>& argv) {
    if (argv.size() < 2)
        return false;
    // clang-format off
    const int opened = EM_ASM_INT({
        const url = UTF8ToString($0);
        const lower = url.toLowerCase();
        if (lower.indexOf("http://") != 0 && lower.indexOf("https://") != 0) return 0;
        window.open(url, "_blank", "noopener,noreferrer");
        return 1;
    }, argv[1].c_str());
    // clang-format on
    if (!opened)
        log("browser: the page refused to open {}", argv[1]);
    return opened != 0;
}

}  // namespace eng::detail
