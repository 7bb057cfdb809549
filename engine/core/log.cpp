/*
 * Sends each log line to the installed sink, or to standard error when there is none.
 */
#include "engine/core/log.h"

#include <cstdio>

#include "engine/core/stage_memory.h"

namespace eng {

namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void log_line(std::string_view line) {
    stage_memory::Outside outside;  // what a sink keeps outlives the stage
    if (sink()) {
        sink()(line);
        return;
    }
    // A string_view need not end in a zero byte, so its length is passed along.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

LogSink set_log_sink(LogSink s) {
    LogSink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}

}  // namespace eng
