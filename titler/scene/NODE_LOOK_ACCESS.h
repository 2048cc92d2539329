// NODE_LOOK_ACCESS: what the scene nodes read of a look and its details. A node holds its look as a
// K object; the look's own classes fill this table in when they register, so the nodes measure,
// prepare and check looks without depending on the look's layout. A missing entry answers as a
// look without details would.
#pragma once
#include <cstdint>

class DNODE;
class KGEN_RENDERER;
class KOBJ;
class NODE_BOUNDS;

// Look flag bits.
#define LOOK_HAS_TEXTURE 0x10
#define LOOK_HAS_RAMP 0x20

struct NODE_LOOK_ACCESS {
    // ---- the look ----
    int (*GetDetailCount)(const KOBJ* look) = nullptr;
    KOBJ* (*GetDetail)(const KOBJ* look, int index) = nullptr;
    uint32_t (*GetFlags)(const KOBJ* look) = nullptr;
    // The colour that stands for the whole look (0x00BBGGRR) in the edit view.
    uint32_t (*GetSummaryColor)(const KOBJ* look) = nullptr;
    // The first video or clip shader among the details' shaders, or null.
    KOBJ* (*FindVideoShader)(const KOBJ* look) = nullptr;
    KOBJ* (*FindClipShader)(const KOBJ* look) = nullptr;
    // Gives the details of a kind (a detail class's K tag) the shader.
    void (*SetDetailShader)(KOBJ* look, uint32_t kind, KOBJ* shader) = nullptr;
    // A new look of one white face at the face's default priority, for a root's background.
    KOBJ* (*MakeBackgroundLook)() = nullptr;

    // ---- the open style document ----
    // Its look (null without a style document); a new node without a look takes it.
    KOBJ* (*GetStyleLook)() = nullptr;
    // Gives it a look (a layer that becomes current hands its own over).
    void (*SetStyleLook)(KOBJ* look) = nullptr;

    // ---- a detail ----
    // Fills the record's detail box (and its shape boxes) for the node it measures.
    void (*BoundingRect)(KOBJ* detail, NODE_BOUNDS& bounds) = nullptr;
    KOBJ* (*GetShader)(const KOBJ* detail) = nullptr;
    double (*GetPriority)(const KOBJ* detail) = nullptr;
    double (*GetBlur)(const KOBJ* detail) = nullptr;
    int (*GetExport)(const KOBJ* detail) = nullptr;
    int (*IsHidden)(const KOBJ* detail) = nullptr;
    // A shadow's box taken into the frame of the ramp it is painted with (others stay).
    void (*MapShadowBox)(DNODE* node, KOBJ* detail, struct WRECT& box) = nullptr;
    // A temporary default face measures itself into the record.
    void (*MeasureDefaultFace)(NODE_BOUNDS& bounds) = nullptr;

    // ---- a shader ----
    int (*IsTexture)(const KOBJ* shader) = nullptr;
    void (*PrepareForRenderer)(KOBJ* shader, KGEN_RENDERER* renderer) = nullptr;
    void (*PaintDetail)(KOBJ* shader, DNODE* node, KOBJ* detail) = nullptr;
};

// The one table of the program.
NODE_LOOK_ACCESS& GetNodeLookAccess();

// The helpers the nodes use; each answers as for a look without details when its entry is missing.
int look_detail_count(const KOBJ* look);
KOBJ* look_detail(const KOBJ* look, int index);
uint32_t look_flags(const KOBJ* look);
