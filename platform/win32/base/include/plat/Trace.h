// Platform trace lines: what the platform notices but cannot report through a return value (a
// damaged hive, a skipped line). Written to standard error unless a sink is installed.
#pragma once
#include <functional>
#include <string_view>

namespace plat {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the destination of trace lines; an empty function restores standard error.
void SetTraceSink(std::function<void(std::string_view)> sink);

}  // namespace plat
