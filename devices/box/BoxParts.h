// What the parts of the box share beyond its class: the field list's end mark and the image kinds.
#pragma once
#include <cstdint>

namespace devices::box_parts {

// Marks the last word of a field's shell and of its lines.
inline constexpr uint32_t kEndMark = 0x800000;

inline bool IsStreamingImage(int id) { return id >= 5004 && id <= 5006; }
inline bool IsSamplingImage(int id) { return id == 5002 || id == 5003; }

}  // namespace devices::box_parts
