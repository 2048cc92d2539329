// One row of the fade table: whether the graphic and the video start and end at level 0 or at
// full level (128), and the fade that runs the other way.
#pragma once
#include "Kestor.h"

struct FadeDescriptor {
    KR_FADE_TYPE type;
    const char* name;
    KR_FADE_TYPE reverseType;
    const char* reverseName;
    int graphicStart, graphicEnd;
    int videoStart, videoEnd;

    // The first row of that type, or the "no fade" row.
    static const FadeDescriptor* FindInFadeDescriptor(KR_FADE_TYPE type);
    // The first row whose reverse is that type, or the "no fade" row.
    static const FadeDescriptor* FindOutFadeDescriptor(KR_FADE_TYPE type);
};
