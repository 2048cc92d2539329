// Real looks for the scene tests: details made by their K commands, and shaders that note when a
// renderer prepares them or a node paints with them.
#pragma once
#include <initializer_list>
#include <vector>

#include "lang/KPTR.h"
#include "render/LOOK.h"
#include "render/SHADER.h"
#include "scene/DETAIL.h"

// A look of the details that the command texts make ("face", "underline height=50" ...).
KPTR<LOOK> MakeLook(std::initializer_list<const char*> details);
// The detail a command text makes.
KPTR<DETAIL> MakeDetail(const char* text);

// A shader that counts what is asked of it.
class NOTING_SHADER : public SHADER {
    DECLARE_DYNAMIC(NOTING_SHADER)
    DECLARE_KCLASS(NOTING_SHADER)
public:
    NOTING_SHADER() : SHADER(KCLASS_RECORD(NOTING_SHADER)) {}
    GLYPH_DESC* GetGlyphDesc(KGEN_RENDERER*) override;
    void PaintDetail(DNODE*, DETAIL*) override;
    KOBJ* Dup() const override { return new NOTING_SHADER; }
    static std::vector<const SHADER*> prepared;
    static std::vector<const SHADER*> painted;

protected:
    explicit NOTING_SHADER(const KCLASS_REC* record) : SHADER(record) {}
};

// The same under the class tag of the picture shader, so that looks count it as a texture.
class NOTING_TEXTURE : public NOTING_SHADER {
    DECLARE_DYNAMIC(NOTING_TEXTURE)
    DECLARE_KCLASS(NOTING_TEXTURE)
public:
    NOTING_TEXTURE() : NOTING_SHADER(KCLASS_RECORD(NOTING_TEXTURE)) {}
    KOBJ* Dup() const override { return new NOTING_TEXTURE; }
};

// Under the ramp's class tag.
class NOTING_RAMP : public NOTING_SHADER {
    DECLARE_DYNAMIC(NOTING_RAMP)
    DECLARE_KCLASS(NOTING_RAMP)
public:
    NOTING_RAMP() : NOTING_SHADER(KCLASS_RECORD(NOTING_RAMP)) {}
    KOBJ* Dup() const override { return new NOTING_RAMP; }
};
