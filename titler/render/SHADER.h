// SHADER: what a detail of a look is painted with. The base of the plain colour, the four-corner
// ramp, the picture texture and the kinds without code of their own (clip, video, keyhole). It
// carries the group that tells over which stretch of text a spreading shader spreads, and the
// geometry stamp by which ramps and textures notice that their frame is stale.
#pragma once
#include "lang/KClass.h"
#include "lang/KOBJ.h"

class DETAIL;
class DNODE;
class GLYPH_DESC;
class KGEN_RENDERER;
class PIXARR;

// Class tags of the shader kinds that looks and the scene tree tell apart.
constexpr uint32_t SHADER_TAG_RAMP = ktag("rmps");
constexpr uint32_t SHADER_TAG_TEXTURE = ktag("txrs");
constexpr uint32_t SHADER_TAG_CLIP = ktag("clip");
constexpr uint32_t SHADER_TAG_VIDEO = ktag("vid ");
constexpr uint32_t SHADER_TAG_KEYHOLE = ktag("khol");

// Group codes, the numbers of the selection scopes.
#define SHADER_GROUP_LETTER 21
#define SHADER_GROUP_WORD 23
#define SHADER_GROUP_ROW 24
#define SHADER_GROUP_PAGE 39

class SHADER : public KOBJ {
    DECLARE_DYNAMIC(SHADER)
    DECLARE_KCLASS(SHADER)
public:
    // The kind's class record and its group; group 0 is a letter.
    explicit SHADER(const KCLASS_REC* record, int group = 0);
    // The source's class record and group.
    SHADER(const SHADER& other);

    // The glyph description holding the shader's own pixels for the renderer, made or refreshed;
    // none for shaders without pixels of their own.
    virtual GLYPH_DESC* GetGlyphDesc(KGEN_RENDERER* renderer) { return nullptr; }
    // Brings the shader's geometry up to date for one node and one detail of its look; nothing
    // for shaders that do not spread over their nodes.
    virtual void PaintDetail(DNODE* node, DETAIL* detail) {}

    // The pixels of the shader's glyph for the renderer, rendered to the end first when they are
    // not yet; none without a description or a glyph, or when its rendering failed.
    static PIXARR* GetGlyphPixels(SHADER* shader, KGEN_RENDERER* renderer);

    // The kind, by class tag (null is none of them).
    static BOOL IsKind(const KOBJ* shader, uint32_t tag) { return shader && shader->GetTag() == tag; }

    int GetGroup() const { return m_group; }
    // The group that counts for the node: row and page count as letter on a title that crawls,
    // page also on one that rolls.
    int GetEffectiveGroup(DNODE* node) const;
    // The first and last node of the stretch the group spreads over for the detail (a letter's
    // run of its word or row; any other node alone), each brought up to date; answers the newest
    // geometry stamp among them.
    static uint32_t UpdateStretch(DNODE* node, DETAIL* detail, int group, DNODE** first, DNODE** last);
    // The node after this one in a stretch: its next sibling, else the next node outside its parent.
    static DNODE* NextInStretch(DNODE* node);
    // The group and stretch for the node and detail, brought up to date; FALSE when none of its
    // nodes moved since the frame was last computed (the stamp is kept for the next time).
    BOOL NeedsNewFrame(DNODE* node, DETAIL* detail, int* group, DNODE** first, DNODE** last);

    // The kinds without fields of their own store schema 1 and the group.
    void Serialize(CArchive& ar) override;

    uint8_t m_group;
    int32_t m_stamp = 0;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};
