/*
 * Looks up fades in a fixed table, by their own type or by the type they reverse. An unknown type
 * gets the last row, so a caller never receives null.
 */
#include "FadeDescriptor.h"

namespace {

// The "no fade" row must stay last, as both searches fall back to it by position.
const FadeDescriptor kFades[] = {
    {KR_FADE_GRAPHIC_IN, "graphic in", KR_FADE_GRAPHIC_OUT, "graphic out", 0, 1, 1, 1},
    {KR_FADE_GRAPHIC_OUT, "graphic out", KR_FADE_GRAPHIC_IN, "graphic in", 1, 0, 1, 1},
    {KR_FADE_VIDEO_IN, "video in", KR_FADE_VIDEO_OUT, "video out", 0, 0, 0, 1},
    {KR_FADE_VIDEO_OUT, "video out", KR_FADE_VIDEO_IN, "video in", 0, 0, 1, 0},
    {KR_FADE_BOTH_IN, "both in", KR_FADE_BOTH_OUT, "both out", 1, 1, 0, 1},
    {KR_FADE_BOTH_OUT, "both out", KR_FADE_BOTH_IN, "both in", 1, 1, 1, 0},
    {KR_NO_FADE, "no fade", KR_NO_FADE, "no fade", 1, 1, 1, 1},
};
constexpr int kRows = sizeof(kFades) / sizeof(kFades[0]);

}  // namespace

const FadeDescriptor* FadeDescriptor::FindInFadeDescriptor(KR_FADE_TYPE type) {
    for (const FadeDescriptor& row : kFades)
        if (row.type == type)
            return &row;
    return &kFades[kRows - 1];
}

// Asking for "graphic in" returns the "graphic out" row, whose graphic runs from 1 to 0.
const FadeDescriptor* FadeDescriptor::FindOutFadeDescriptor(KR_FADE_TYPE type) {
    for (const FadeDescriptor& row : kFades)
        if (row.reverseType == type)
            return &row;
    return &kFades[kRows - 1];
}
