// Drawing the stand-in's title.
#pragma once
#include <cstdint>
#include <vector>

#include "StandInRecord.h"

// The title as a packed 32-bit picture (bottom-up, straight alpha in the fourth byte) of the size;
// empty when it could not be drawn.
std::vector<uint8_t> DrawStandInTitle(const StandInRecord& record, int width, int height);

// The title over the background (a packed 24-bit picture, scaled to the size; grey without one),
// as a packed 24-bit picture of the size.
std::vector<uint8_t> ComposePreview(const StandInRecord& record, const std::vector<uint8_t>& background, int width,
                                    int height);
