// LOOK: how a letter or shape is painted, an ordered list of details in drawing order. It caches
// what the renderer and the scene tree need at a glance (underlines and frames, ramps and
// textures, which details draw on the line shapes, one colour that stands for the whole look),
// dated by its serial id.
#pragma once
#include <vector>

#include "imaging/RGBA.h"
#include "lang/KPTR.h"

class DETAIL;
class MISSING_OBJECTS;
class SHADER;

// Cached look flags.
#define LOOK_HAS_UNDERLINE 0x01
#define LOOK_UNDERLINE_SPACES 0x02
#define LOOK_HAS_FRAME 0x04
#define LOOK_FRAME_SPACES 0x08
#define LOOK_HAS_TEXTURE 0x10
#define LOOK_HAS_RAMP 0x20

class LOOK : public KOBJ {
    DECLARE_SERIAL(LOOK)
    DECLARE_KCLASS(LOOK)
public:
    LOOK();
    // Room for count details, all empty.
    explicit LOOK(int count);
    ~LOOK() override;

    // 0 for no look.
    static int GetDetailCount(const LOOK* look);
    DETAIL* GetDetail(int index) const;
    // Takes a reference; the details are shared values.
    void AddDetail(DETAIL* detail);
    // The index of the detail, or -1.
    int IndexOfDetail(const DETAIL* detail) const;
    // The number of details of a kind (a detail class's tag).
    int CountDetails(uint32_t tag) const;
    // Puts the detail at the index (past the end does nothing).
    void SetDetailAt(int index, DETAIL* detail);
    // The first detail of a kind (a detail class's tag), or null.
    DETAIL* FindDetail(uint32_t tag) const;
    // The index of the first detail whose priority is not below the kind's default priority.
    int IndexForKind(uint32_t tag) const;
    // A copy of the detail at the index (clamped), priorities normalised.
    void InsertDetail(const DETAIL* detail, int index);
    // A default detail of the kind made by its command, inserted where the kind belongs.
    DETAIL* InsertDetailOfKind(uint32_t tag);
    // An index past the end does nothing.
    void RemoveDetailAt(int index);
    // With a shader: the first detail of the kind (inserted when there is none) gets a copy of it
    // unless its own is equal, and is shown; answers that detail. Without: the first detail of the
    // kind goes; answers null.
    DETAIL* SetDetailShader(uint32_t tag, SHADER* shader);
    // Raises each priority to at least one above the one before.
    void NormalizePriorities();

    // The cached flags and colour, brought up to date first.
    uint32_t GetFlags();
    RGBA GetSummaryColor();
    // Recomputes the cache unless neither the look nor a detail or its shader changed since it was
    // made; with makePrivate, ramp and texture details shared with others become the look's own
    // copies.
    void AnalyzeDetails(BOOL makePrivate);

    // The first clip or video shader among the details' shaders, or null.
    SHADER* FindClipShader() const;
    SHADER* FindVideoShader() const;
    // Every such shader replaced by black.
    void ResetClipShaders();
    void ResetVideoShaders();
    // Clip shaders become white and video shaders black unless the preferences allow them (they
    // never do); with a report, the replacements are counted in it. Answers the number replaced.
    static int MakeLegal(LOOK* look, MISSING_OBJECTS* report);
    // Every look is legal once repaired: 1.
    BOOL IsLegal();
    // "LOOK:  " and a word for each detail, to the debug trace.
    using KOBJ::Dump;
    void Dump() const;

    // Schema 1, the detail count (32 bits), then each detail as a typed pointer. A count above a
    // million, or beyond what the archive still holds, is bad input. A loaded look is analysed
    // and repaired, the repairs counted in its document's load report.
    void Serialize(CArchive& ar) override;
    // The look command with the details.
    ACTION* MakeAction() override;
    // A look of another number of details has its priorities normalised.
    void Apply(KOBJ* replacement) override;
    // Every detail shareable in the document.
    BOOL IsShareable(TARSO_DOC* document) const override;
    // A copy of each detail.
    KOBJ* Dup() const override;
    // edit: the values the creating command gives, from the object it made.
    void TakeContents(KOBJ* source) override;
    static LOOK* Clone(const LOOK* look) { return static_cast<LOOK*>(KOBJ::CallDup(look)); }
    // Alike: the same number of details, each alike by its own Equals.
    BOOL Equals(const KOBJ* other) const override;

protected:
    // The same number of details, each equal by its own test.
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    void ReplaceShaders(uint32_t tag, const RGBA& colour);
    int CountShaders(uint32_t tag) const;
    std::vector<KPTR<DETAIL>> m_details;
    uint32_t m_flags = 0;
    RGBA m_colour;
    uint32_t m_analyzed = 0;  // stamp of the cached flags and colour
};

// The look command: copies of the details in the order given, priorities normalised (unless an
// object's action is being made), analysed with shared ramps and textures made private, repaired.
LOOK* cmd_look(int listCount);

// The K classes of the render folder.
void register_render_kclasses();
// The commands of the shaders and looks: ramp, texture, fbuf_to_texture, look.
void register_shader_commands();
