// RAMP_GLYPH_DESC: the glyph of a ramp for one raster: the quadrilateral it fills, in output pixels
// with its bounding rectangle's top-left corner as origin. Its glyph is painted a few rows at a
// time: the four-corner gradient with dither, then the highlight band, then one colour pixel array.
// Ramp glyphs are always made at mode 2.
#pragma once
#include <memory>

#include "lang/IQUAD.h"
#include "render/GLYPH_DESC.h"

class RAMP;

class RAMP_GLYPH_DESC : public GLYPH_DESC {
    DECLARE_SERIAL(RAMP_GLYPH_DESC)
    DECLARE_KCLASS(RAMP_GLYPH_DESC)
public:
    // No ramp glyph is made wider or higher than this, whatever the recording resolution.
    static constexpr int64_t kMaxSide = 16384;

    // For loading.
    RAMP_GLYPH_DESC();
    // The corners relative to the origin; the offset pair is where that origin lies on the raster.
    RAMP_GLYPH_DESC(GLYPH_DESC_LIST* list, const IQUAD& corners, POINT offset, const RASTER& raster);
    ~RAMP_GLYPH_DESC() override;

    // Schema 4: the descriptor part, then the corners. Schemas 1 and 2 held a rectangle instead
    // (read and dropped, with any glyph and stored source), schemas 2 and 3 eight bytes more.
    void Serialize(CArchive& ar) override;
    // Another ramp descriptor of the same owner, raster and mode, with equal corners.
    BOOL Matches(const GLYPH_DESC* other) const override;
    uint64_t GetMatchKey() const override;
    // Steps the painting until it is done or, unless finish, for 50 milliseconds; 0 when it
    // failed (the descriptor is then marked failed).
    int RenderStep(int finish) override;
    // An empty glyph and a fresh render state.
    void CreateGlyph() override;
    int ReleaseRenderState() override;
    BOOL IsRendering() const override { return m_state != nullptr; }
    void Dump() const override;
    // The owner when it is a ramp.
    RAMP* GetRamp() const;

    IQUAD m_corners;
    POINT m_offset = {0, 0};

private:
    struct RENDER_STATE;
    // One step of the state machine; raises GLYPH_EXCEPTION for a ramp far larger than the raster.
    void Step();
    std::unique_ptr<RENDER_STATE> m_state;
};
