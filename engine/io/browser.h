#pragma once
// Opens a web address in the player's browser through the desktop's opener (xdg-open).
//
// The opener is started directly with posix_spawnp, never through a shell, with the address as
// its one argument, and is not waited for (a detached thread reaps it when it ends). Only
// http:// and https:// addresses are handed on, and only when they hold no blank or control
// character; anything else (file:, javascript:, no scheme, a leading '-') is refused with one
// log line, so scene content can never make the opener run something else. In a browser build
// the address opens in a new tab with no way back to the game's page (noopener).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Why an address would be refused; empty when it may be opened.
std::string check_web_address(std::string_view url);

// Hands an accepted address to the opener; false when it was refused or could not start
// (both logged).
bool open_in_browser(const std::string& url);

// What starts the opener: given the program and its arguments (argv[0] is the program),
// true when it started. The default spawns it; a test puts in its own to see what would run.
// Returns the previous launcher; nullptr restores the default.
using BrowserLauncher = std::function<bool(const std::vector<std::string>& argv)>;
BrowserLauncher set_browser_launcher(BrowserLauncher launcher);

// The opener program ("xdg-open").
inline constexpr const char* kBrowserOpener = "xdg-open";

}  // namespace eng
