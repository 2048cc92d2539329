// ARABIC_LAYOUT_MAPPER: the mapper of the Arabic keyboard layout and of the Arabic character sets
// 179 and 180; it behaves as the Arabic mapper. Glyph-code selection uses it.
#pragma once
#include "scene/ARABIC_MAPPER.h"

class ARABIC_LAYOUT_MAPPER : public ARABIC_MAPPER {};
