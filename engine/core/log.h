#pragma once
// The engine log: plain diagnostic lines to standard error. A test can capture the lines.
// The player-facing event log is a game component, not this.

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace eng {

void log_line(std::string_view line);

template <class... Args>
void log(fmt::format_string<Args...> format, Args&&... args) {
    log_line(fmt::format(format, std::forward<Args>(args)...));
}

// Replaces where lines go (nullptr restores standard error). Returns the previous sink.
using LogSink = std::function<void(std::string_view)>;
LogSink set_log_sink(LogSink sink);

}  // namespace eng
