// The record of memory blocks the platform handed out (global and local memory, mapped views),
// which the pointer checks answer from.
#pragma once
#include <cstddef>

namespace plat {

void NoteBlockLive(const void* start, size_t size);
void NoteBlockFreed(const void* start, size_t size);

enum class PointerState { Unknown, Live, Freed };
// Whether [p, p+size) lies in a live block, touches a freed one, or is nothing the platform knows.
PointerState CheckPointer(const void* p, size_t size, size_t* liveBytesFrom = nullptr);

}  // namespace plat
