/*
 * Formats a message into a fixed buffer, cutting longer text, and hands it to the installed sink,
 * or to stderr with a line end added if needed.
 */
#include "plat/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace plat {
namespace {
std::mutex& SinkLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::function<void(std::string_view)>& Sink() {
    static auto* sink = new std::function<void(std::string_view)>;
    return *sink;
}
}  // namespace

void Trace(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The lock stays held while the sink runs, so a sink must not call Trace or SetTraceSink
    // itself.
    std::lock_guard<std::mutex> guard(SinkLock());
    if (Sink())
        Sink()(buffer);
    else
        std::fprintf(stderr, "%s%s", buffer, (*buffer && buffer[std::char_traits<char>::length(buffer) - 1] == '\n') ? "" : "\n");
}

void SetTraceSink(std::function<void(std::string_view)> sink) {
    std::lock_guard<std::mutex> guard(SinkLock());
    Sink() = std::move(sink);
}

}  // namespace plat
