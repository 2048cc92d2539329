// CLIP_SHDR: the shader kind that cuts the title to a clip of the video; it has no code of its own.
// A document holds at most one node painted with it, and never together with video shaders.
#pragma once
#include "render/SHADER.h"

class CLIP_SHDR : public SHADER {
    DECLARE_SERIAL(CLIP_SHDR)
    DECLARE_KCLASS(CLIP_SHDR)
public:
    CLIP_SHDR();
    KOBJ* Dup() const override { return new CLIP_SHDR(*this); }
};
