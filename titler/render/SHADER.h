// SHADER: how a surface is painted (a colour, a ramp, a texture ...). So far the least form that a
// document's background and the undo records need: one colour value, stored and compared.
#pragma once
#include "lang/KClass.h"
#include "lang/KOBJ.h"

class DETAIL;
class DNODE;
class GLYPH_DESC;
class KGEN_RENDERER;

// Class tags of the shader kinds that looks and the scene tree tell apart.
constexpr uint32_t SHADER_TAG_RAMP = ktag("rmps");
constexpr uint32_t SHADER_TAG_TEXTURE = ktag("txrs");
constexpr uint32_t SHADER_TAG_CLIP = ktag("clip");
constexpr uint32_t SHADER_TAG_VIDEO = ktag("vid ");

class SHADER : public KOBJ {
    DECLARE_SERIAL(SHADER)
    DECLARE_KCLASS(SHADER)
public:
    SHADER();
    explicit SHADER(uint32_t color);
    // The kinds construct with their own class record.
    explicit SHADER(const KCLASS_REC* record);
    void Serialize(CArchive& ar) override;
    KOBJ* Dup() const override;

    // The glyph description holding the shader's own pixels for the renderer, made or refreshed;
    // none for shaders without pixels of their own.
    virtual GLYPH_DESC* GetGlyphDesc(KGEN_RENDERER* renderer) { return nullptr; }
    // Brings the shader's geometry up to date for one node and one detail of its look; nothing
    // for shaders that do not spread over their nodes.
    virtual void PaintDetail(DNODE* node, DETAIL* detail) {}

    // The kind, by class tag (null is none of them).
    static BOOL IsKind(const KOBJ* shader, uint32_t tag) { return shader && shader->GetTag() == tag; }

    uint32_t m_color;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};
