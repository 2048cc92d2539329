// VIDEO_SHDR: the shader kind that shows the live video through a detail; it has no code of its
// own. It excludes a clip shader in the same document.
#pragma once
#include "render/SHADER.h"

class VIDEO_SHDR : public SHADER {
    DECLARE_SERIAL(VIDEO_SHDR)
    DECLARE_KCLASS(VIDEO_SHDR)
public:
    VIDEO_SHDR();
    KOBJ* Dup() const override { return new VIDEO_SHDR(*this); }
};
