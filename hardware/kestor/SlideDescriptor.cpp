/*
 * Looks up slides in one constant table that serves both directions. An in-slide is matched on a
 * row's own type, an out-slide on its reverse type, and the callers get pointers into the table,
 * which they must not free.
 */
#include "SlideDescriptor.h"

namespace {

// Keep "no slide" last, since both lookups fall back to the last row.
const SlideDescriptor kSlides[] = {
    {KR_SLIDE_UP, "up", KR_SLIDE_DOWN, "down", 0, -1000},
    {KR_SLIDE_DOWN, "down", KR_SLIDE_UP, "up", 0, 1000},
    {KR_SLIDE_LEFT, "left", KR_SLIDE_RIGHT, "right", -1000, 0},
    {KR_SLIDE_RIGHT, "right", KR_SLIDE_LEFT, "left", 1000, 0},
    {KR_SLIDE_UP_LEFT, "up left", KR_SLIDE_DOWN_RIGHT, "down right", -1000, -1000},
    {KR_SLIDE_UP_RIGHT, "up right", KR_SLIDE_DOWN_LEFT, "down left", 1000, -1000},
    {KR_SLIDE_DOWN_LEFT, "down left", KR_SLIDE_UP_RIGHT, "up right", -1000, 1000},
    {KR_SLIDE_DOWN_RIGHT, "down right", KR_SLIDE_UP_LEFT, "up left", 1000, 1000},
    {KR_NO_SLIDE, "no slide", KR_NO_SLIDE, "no slide", 0, 0},
};
constexpr int kRows = sizeof(kSlides) / sizeof(kSlides[0]);

}  // namespace

const SlideDescriptor* SlideDescriptor::FindInSlideDescriptor(KR_SLIDE_TYPE type) {
    for (const SlideDescriptor& row : kSlides)
        if (row.type == type)
            return &row;
    return &kSlides[kRows - 1];
}

// For KR_SLIDE_UP this gives the "down" row with (0, 1000), where FindInSlideDescriptor gives the
// "up" row with (0, -1000).
const SlideDescriptor* SlideDescriptor::FindOutSlideDescriptor(KR_SLIDE_TYPE type) {
    for (const SlideDescriptor& row : kSlides)
        if (row.reverseType == type)
            return &row;
    return &kSlides[kRows - 1];
}
