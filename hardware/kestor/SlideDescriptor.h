// One row of the slide table: where a sliding graphic starts (in thousandths of the frame width and
// height), and the slide that runs the other way.
#pragma once
#include "Kestor.h"

struct SlideDescriptor {
    KR_SLIDE_TYPE type;
    const char* name;
    KR_SLIDE_TYPE reverseType;
    const char* reverseName;
    int dx, dy;

    // The first row of that type, or the "no slide" row.
    static const SlideDescriptor* FindInSlideDescriptor(KR_SLIDE_TYPE type);
    // The first row whose reverse is that type (where an out-slide ends), or the "no slide" row.
    static const SlideDescriptor* FindOutSlideDescriptor(KR_SLIDE_TYPE type);
};
