/*
 * Checks a web address and hands it to a program that opens it. open_in_browser asks
 * check_web_address first, and logs and returns false on any objection. Otherwise it calls the
 * launcher kept by set_browser_launcher, or the built-in opener while none is set. That launcher
 * is one object for the whole process, so a replacement stays until the next call.
 */
#include "engine/io/browser.h"

#include "engine/core/log.h"
#include "engine/io/private/opener.h"

namespace eng {

namespace {

constexpr size_t kMaxAddressLength = 8192;

// Only s is folded to lower case, so the prefix must be given in lower case.
bool starts_with_no_case(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

BrowserLauncher& launcher() {
    static BrowserLauncher l;
    return l;
}

}  // namespace

std::string check_web_address(std::string_view url) {
    if (url.size() > kMaxAddressLength)
        return "the address is longer than " + std::to_string(kMaxAddressLength) + " bytes";
    for (char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f)
            return "the address holds a blank or control character";
    }
    size_t rest = 0;
    if (starts_with_no_case(url, "https://"))
        rest = 8;
    else if (starts_with_no_case(url, "http://"))
        rest = 7;
    else
        return "only http:// and https:// addresses are opened";
    if (url.size() == rest || url[rest] == '/')
        return "the address names no host";
    return {};
}

bool open_in_browser(const std::string& url) {
    const std::string why = check_web_address(url);
    if (!why.empty()) {
        // Quote at most the start of the address, with its control characters made visible.
        std::string shown;
        for (char ch : url.substr(0, 80)) {
            const auto c = static_cast<unsigned char>(ch);
            shown += (c < 0x20 || c == 0x7f) ? '?' : ch;
        }
        log("browser: refused to open \"{}\": {}", shown, why);
        return false;
    }
    const std::vector<std::string> argv = {kBrowserOpener, url};
    const BrowserLauncher& l = launcher();
    return l ? l(argv) : detail::start_opener(argv);
}

BrowserLauncher set_browser_launcher(BrowserLauncher l) {
    BrowserLauncher previous = std::move(launcher());
    launcher() = std::move(l);
    return previous;
}

}  // namespace eng
