// DNODE: a node of a title's scene tree. A node has a box and a transform (both copy-on-write,
// shared defaults when it has none), a look, a show flag, the selected bit, the node number and
// relation letter that a document's numbering gives every node, the description of its rendered
// glyph, and caches (local, world and device matrices, bounds, screen rectangle, outline) that stay
// valid while their stamps are not older than the serial ids of what they were computed from. It
// offers the tree operations that record undo steps and the edits that move, scale and size it.
#pragma once
#include "imaging/D4MATRIX.h"
#include "imaging/DQUAD.h"
#include "imaging/FBOX.h"
#include "imaging/POLYDATA.h"
#include "imaging/TFORM.h"
#include "imaging/WRECT.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "render/GLYPH_DESC.h"
#include "render/LOOK.h"
#include "scene/MARKER.h"

class ACTION;
class CDC;
class DETAIL;
class FONT;
class KGEN_DOC;
class KGEN_RENDERER;
class MARKER_SET;
class PIXARR;
class ROOT;
class SHADER;

class DNODE : public KNODE {
    DECLARE_SERIAL(DNODE)
    DECLARE_KCLASS(DNODE)
public:
    DNODE();
    explicit DNODE(const KCLASS_REC* record);

    DNODE(const KCLASS_REC* record, FBOX* box, TFORM* tform, BYTE show);
    // With a look (null for none: the open style document's, when there is one).
    DNODE(const KCLASS_REC* record, FBOX* box, LOOK* look, TFORM* tform, BYTE show);

    // Schema 1, the children (KNODE), box, look, transform, glyph description (when the document
    // keeps glyphs), show; memory copies add the selected bit, number and relation letter. A file
    // save writes the defaults for a missing box or transform and leaves the node
    // without them.
    void Serialize(CArchive& ar) override;
    // A bare node with duplicates of the box, look and transform, without links, children, glyph
    // or caches.
    KOBJ* Dup() const override;
    // edit: the node and root commands give the transform only; box, look and the rest stay.
    void TakeContents(KOBJ* source) override;
    // Unless learning, the node first takes private copies of what it shares; then the node command
    // with its transform, insert 0, and attach when it has a parent.
    ACTION* MakeAction() override;

    // The box; with create, a node without one first takes the shared default box.
    FBOX* GetBox(BOOL create);
    // Replacing the box or transform changes the node: its caches are computed again. Setting the
    // box it has changes nothing (a letter drops its box on every store and load).
    void SetBox(FBOX* box) {
        if (box == m_box.Get())
            return;
        m_box = box;
        KOBJ::AssignId(this);
    }
    // The box's edges, the default box's when the node has none.
    WRECT GetBoxRect() const;
    // Copies the edges into the node's own box: a node without one, or sharing it, first takes a
    // private copy, so the shared default box never changes.
    void SetBoxRect(const WRECT& rect);
    // The transform; with create, a node without one first takes the shared identity.
    TFORM* GetTform(BOOL create);
    void SetTform(TFORM* tform) {
        m_tform = tform;
        KOBJ::AssignId(this);
    }
    BYTE GetShow() const { return m_show; }
    void SetShow(BYTE show) { m_show = show; }
    // The local matrix: the transform's matrix (the identity without one), cached by stamp.
    virtual const D4MATRIX& GetMatrix();
    // The same without touching the cache.
    D4MATRIX GetTformMatrix() const;

    // ---- look and glyph ----
    LOOK* GetLook() const { return m_look; }
    // Replaces the look without undo or notice (the caches still see the change).
    void AssignLook(LOOK* look) {
        m_look = look;
        KOBJ::AssignId(this);
    }
    // Records the node and takes the look (null does nothing); fields and letters use the font and
    // flag as well.
    virtual void SetLook(FONT* font, LOOK* look, int flag);
    // A node without a look takes the open style document's.
    void InitLook();
    // Records the node, makes its look private and gives the details of the kind the shader.
    void SetLookDetail(uint32_t kind, SHADER* shader);
    GLYPH_DESC* GetGlyphDesc() const { return m_glyph; }
    // Replaces the glyph description and takes a new glyph stamp.
    void SetGlyph(GLYPH_DESC* desc);
    void RestampGlyph() { m_glyphStamp = next_kobj_id(); }
    // The bounds are recomputed at the next update.
    void ResetBoundsStamp() { m_boundsStamp = 0; }
    uint32_t GetBoundsStamp() const { return m_boundsStamp; }
    // Gives the screen rectangle to the other node and keeps an empty one.
    void HandScreenRectTo(DNODE* other) {
        other->m_screenRect = m_screenRect;
        m_screenRect = WRECT{};
    }
    uint32_t GetGlyphStamp() const { return m_glyphStamp; }
    GLYPH* GetCachedGlyph() const { return m_glyph ? m_glyph->GetGlyph() : nullptr; }
    // Whether the glyph description goes with the node into the document's archive: only under a
    // document, in background mode 0, or mode 2 unless it came from a style file.
    BOOL SavesGlyph() const;
    // Takes private copies of the box, look and transform.
    virtual void Unshare();
    // The node's Dup; null for null.
    static DNODE* Clone(const DNODE* node) { return static_cast<DNODE*>(KOBJ::CallDup(node)); }

    // ---- what the renderer and the glyph code ask ----
    // The node's own glyph description (letters and shapes); nothing here.
    virtual void RenderSelf(KGEN_RENDERER* renderer);
    // RenderSelf, then the glyph manager's copy of the glyph description, queued when it still
    // has to be rendered.
    virtual void Render(KGEN_RENDERER* renderer);
    // Each shown detail's shader prepares for the renderer (textures skipped when the renderer
    // takes none); answers the look's detail count.
    virtual int PrepareShaders(KGEN_RENDERER* renderer);
    // The class name in lower case: the command keyword of the node kind.
    virtual CString GetTypeName() const;
    virtual int GetCharCode() const { return 65; }
    virtual int GetFilter() const { return 1; }
    virtual int GetFilterType() const { return 3; }
    virtual double GetFilterScale() const { return 60; }
    virtual double GetLineHeight() const { return 1.0; }
    virtual double GetAscent() const { return 0.0; }
    virtual double GetDescent() const { return 0.0; }
    virtual double GetCapHeight() const { return 0.0; }
    virtual double GetFontSize() const { return 1.0; }
    virtual double GetEmWidth() const { return 1.0; }
    virtual double GetUnderlineSize() const { return 0.1; }
    virtual double GetUnderlinePosition() const { return -0.1; }
    virtual int GetDrawMode() const { return 4; }
    virtual DNODE* GetRunStart() { return this; }
    virtual DNODE* GetRunEnd() { return this; }
    virtual int GetXResolution() const { return 1; }
    virtual int GetYResolution() const { return 1; }
    // UpdateGeometry; then, but for fields and the root, a textured or ramped look paints each
    // detail's shader for the node.
    virtual void UpdateDetails();
    // Brings bounds, world matrix and screen rectangle up to date (parents first).
    virtual void UpdateGeometry();
    // Left 0, top 1, right the box's width over its height, bottom 0.
    virtual WRECT GetEmBox();
    virtual WRECT GetLayoutBox() { return GetEmBox(); }
    // The screen rectangle joins the document's changed area; the document is marked modified.
    virtual void Invalidate();
    // The outline drawn in the edit view, made into the device context's path.
    virtual void DrawOutline(CDC* dc, const D4MATRIX& viewMatrix);
    virtual void BuildMarkers(MARKER_SET* markers);
    virtual void ClearMarkers() {}
    // An outline, a document and a look.
    virtual BOOL HasOutline();
    // The cached outline, built again when older than the node.
    virtual POLYDATA* GetOutline();
    virtual POLYDATA* BuildOutline() { return nullptr; }
    // The distance from the point to the box centre; 1 when the point lies in the box (left and
    // bottom edges included).
    virtual int HitDistance(const D2POINT& point, double* distance);
    virtual int GetEpsilonDistance(const D2POINT& point, double* distance);
    // The renderer's strips of the node's glyph: one per shown detail of its look, at the node's
    // whole-pixel place, keyed by the renderer's drawing level and the detail's priority.
    virtual void AddStrips(KGEN_RENDERER* renderer);
    // Called when the node becomes or stops being its document's current object.
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    // Whether the node is a shape painted with a texture: such a node is never rotated or
    // skewed. Shapes answer.
    virtual BOOL IsTexturedShape() const { return FALSE; }

    // ---- caches ----
    // Bounds from the look's details; a new bounds stamp.
    void UpdateBounds();
    // Local matrix times the parent's world matrix, always; a new world stamp.
    void UpdateWorldMatrix();
    // The transform's matrix times the parent's world matrix, caches untouched.
    void GetWorldMatrix(D4MATRIX& out) const;
    const D4MATRIX& GetCachedWorldMatrix() const { return m_worldMatrix; }
    uint32_t GetWorldStamp() const { return m_worldStamp; }
    // The world matrix times the renderer's, its translation reduced to the sub-pixel remainder
    // (the whole pixels in GetPixelX and GetPixelY).
    const D4MATRIX& GetDeviceMatrix(KGEN_RENDERER* renderer);
    uint32_t GetDeviceStamp() const { return m_deviceStamp; }
    int GetPixelX() const { return m_pixelX; }
    int GetPixelY() const { return m_pixelY; }
    // The same split for a caller's matrix: the whole pixels go to the pair.
    void GetGlyphResolution(D4MATRIX& matrix, POINT& pixels) const;
    // Rounds x and y to 1/xres and 1/yres steps (halves away from zero): whole parts and remainders.
    static void SplitOffsets(int xres, int yres, double x, double y, int* wholeX, int* wholeY,
                             double* restX, double* restY);
    // The old and the new screen rectangle join the changed area.
    void UpdateScreenRect();
    const WRECT& GetBounds() const { return m_bounds; }
    const WRECT& GetScreenRect() const { return m_screenRect; }
    // The layout box through the local (or world) matrix.
    void GetLocalLayoutBox(WRECT& out);
    void GetWorldLayoutBox(WRECT& out);
    // The box of one detail of the look, grown by 0.015 on each side, as four world corners. A
    // shadow's box is moved by its offset (a deep one widened to take it in); with offset given,
    // the box stays where the shadow's shape is and the offset is answered instead.
    void GetDetailQuad(DETAIL* detail, DQUAD& quad, D2POINT* offset = nullptr);
    // The newest of the world-matrix and bounds stamps: what spreading shaders date their frames by.
    uint32_t GetGeometryStamp() const { return m_worldStamp > m_boundsStamp ? m_worldStamp : m_boundsStamp; }
    // Drops the glyph of the node and of every descendant; their screen rectangles are redrawn.
    void ResetSubtree();
    BOOL m_drawn = FALSE;

    // ---- shaders ----
    // A video shader is refused on a field or the root, and while another node uses a clip shader.
    BOOL CanUseVideoShader(KGEN_DOC* doc, BOOL quiet);
    // A clip shader is refused on a field or the root, while another node uses one, and while a
    // node uses a video shader.
    BOOL CanUseClipShader(KGEN_DOC* doc, BOOL quiet);
    // The box's corners sw, se, ne, nw mapped by the transform.
    DQUAD GetCorners() const;

    // ---- edits: each records the node for undo first; relative adds (multiplies the scales) ----
    virtual void SetOrigin(double x, double y, double z, int relative);
    virtual void Translate(double x, double y, double z, int relative);
    // Translates and moves the origin alike, so the pivot travels with the node.
    virtual void Move(double x, double y, double z, int relative);
    virtual void Scale(double s, double sx, double sy, double sz, int relative);
    virtual void Rotate(double rx, double ry, double rz, int relative);
    virtual void SkewTform(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy,
                           int relative);
    // Skew that keeps corner pin (0 sw .. 3 nw; -1 none) in place.
    virtual void Skew(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy, int pin,
                      int relative);
    virtual void SetPosition(double x, double y, double z, int relative);
    // Width and height are clamped to 0.002 to 2 canvas heights; the origin keeps its proportion.
    virtual void SetWidth(double width);
    virtual void SetHeight(double height);
    virtual void SetSize(double s, double sx, double sy, double sz, int relative);
    // Scale or size that keeps one box corner in its place in the parent's space.
    void ScalePinned(int corner, double s, double sx, double sy, double sz, int relative);
    void SizePinned(int corner, double s, double sx, double sy, double sz, int relative);
    virtual void ScaleSW(double s, double sx, double sy, double sz, int r) { ScalePinned(0, s, sx, sy, sz, r); }
    virtual void ScaleSE(double s, double sx, double sy, double sz, int r) { ScalePinned(1, s, sx, sy, sz, r); }
    virtual void ScaleNE(double s, double sx, double sy, double sz, int r) { ScalePinned(2, s, sx, sy, sz, r); }
    virtual void ScaleNW(double s, double sx, double sy, double sz, int r) { ScalePinned(3, s, sx, sy, sz, r); }
    virtual void SizeSW(double s, double sx, double sy, double sz, int r) { SizePinned(0, s, sx, sy, sz, r); }
    virtual void SizeSE(double s, double sx, double sy, double sz, int r) { SizePinned(1, s, sx, sy, sz, r); }
    virtual void SizeNE(double s, double sx, double sy, double sz, int r) { SizePinned(2, s, sx, sy, sz, r); }
    virtual void SizeNW(double s, double sx, double sy, double sz, int r) { SizePinned(3, s, sx, sy, sz, r); }

    // The document whose ROOT the node hangs under; null when it hangs under none.
    KGEN_DOC* GetDoc() const;
    // The position in the depth-first walk from the ROOT (0); -1 when not under a ROOT.
    int GetTreeIndex() const;
    BOOL IsSelected() const { return m_selected; }
    // Records the selection for undo first.
    void SetSelected(BOOL selected);
    // Takes the other node's box, look, transform, show and selected bit (undo of a changed node).
    virtual void CopySettings(const DNODE& other);
    // Records the node's state before it changes (the undoer's pending changed nodes).
    void Checkpoint();
    // Marks the node changed (counted) and its document modified.
    virtual void Changed();
    int GetChanges() const { return m_changes; }

    // Attaches the node with a KNODE code relative to this node; the undoer's pending records
    // are flushed first, and the attach is recorded.
    KNODE* AttachChild(DNODE* node, int code);
    // Records the node with its subtree (option for the memory file while it is stored), drops
    // its glyphs, clears its selection, moves the document's current object off it, then takes it
    // out of its tree (LeaveTree).
    void DetachFromDoc(int option);
    // The tree slot: DetachFromDoc with the subtree saved for undo.
    void Detach() override;
    // The top ROOT of the node's tree, or null.
    ROOT* GetRoot() const;

    uint32_t m_number;   // given by KGEN_DOC::NumberNodes; 32 bits, so large trees number right
    char m_relation;     // 'h' ROOT, 'd' after its parent, 'r' after its previous sibling, 't' else
    BOOL m_selected;
    KPTR<FBOX> m_box;
    KPTR<TFORM> m_tform;
    BYTE m_show = 0;
    KPTR<MARKER> m_marker;

protected:
    // Same box, look and transform by value (null equals only null), and show.
    BOOL IsEqualData(const KOBJ& other) const override;
    // A node that builds its own local matrix dates it here, so that its world and device
    // matrices (and the glyph made for them) follow it.
    void SetLocalStamp(uint32_t stamp) { m_localStamp = stamp; }
    // The last step of DetachFromDoc: unlinks the node (letters tell their field first).
    virtual void LeaveTree();

private:
    // Records the node, then a private box (a copy of the default one when it has none) and a
    // private transform.
    void PrepareBoxEdit();
    void PrepareTformEdit();
    int m_changes = 0;
    KPTR<LOOK> m_look;
    KPTR<GLYPH_DESC> m_glyph;
    uint32_t m_glyphStamp = 0;
    KGEN_RENDERER* m_deviceRenderer = nullptr;  // not counted
    D4MATRIX m_localMatrix;
    uint32_t m_localStamp = 0;
    D4MATRIX m_worldMatrix;
    uint32_t m_worldStamp = 0;
    int m_pixelX = 0;
    int m_pixelY = 0;
    D4MATRIX m_deviceMatrix;
    uint32_t m_deviceStamp = 0;
    WRECT m_bounds;
    uint32_t m_boundsStamp = 0;
    WRECT m_screenRect;
    uint32_t m_screenStamp = 0;
    KPTR<POLYDATA> m_outline;
    uint32_t m_outlineStamp = 0;
};

// The pixel arrays of a glyph, one group per detail: a detail rendered in passes has its first
// array marked with a pass and the further passes after it. The array a draw mode shows of a group
// (mode 1 the first, 2 the second, other modes the third; the first of a group without passes),
// and the first array of the next group.
PIXARR* SelectPassArray(PIXARR* first, int drawMode);
PIXARR* SkipPassArrays(PIXARR* array);

// Both outputs 1.0, then with r = b / a: type 1 sets both to r when b > a, type 2 when b <= a, any
// other type only the first.
void FitScale(double a, double b, int type, double* first, double* second);

// The box a node without one reads: the canvas box, shared and never edited in place.
FBOX* DefaultNodeBox();
// The node command: a shown node with the transform, attached to the current document's current
// object when attach is set (with insert it takes that object's place and holds it; else it becomes
// its last child).
DNODE* cmd_node(TFORM* xform, int insert, int attach);

void register_scene_kclasses();
// The root command: a root with the transform, not installed in any document.
ROOT* cmd_root(TFORM* xform);
// Plugs the node and root commands and @root.
void register_scene_commands();

// The nodes' users reach the root as well.
#include "scene/ROOT.h"
