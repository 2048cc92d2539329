// A transition described by a pattern: an 8-bit picture of the frame's size in which every pixel
// holds its switching moment, 0 to 255 (the highest change first). The software alpha wipe draws
// it at every progress, the tape output uploads it as the box's alpha picture, and the thumbnail
// shows it frozen half way. The kinds only fill the pattern.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <random>
#include <vector>

#include "content/Transition.h"
#include "model/DibSection.h"

class Wipe : public Transition {
    DECLARE_SERIAL(Wipe)
public:
    Wipe();
    Wipe(int nameId, double softnessStart, double softnessEnd, int neverZero = 0);
    // Tables and the cached picture are never shared.
    Wipe(const Wipe& other);
    ~Wipe() override = default;

    static Wipe* WipeWithSoftness(int nameId, double softnessStart, double softnessEnd, int neverZero);
    // The softness window and the never-zero flag; no tables, no cached picture.
    static Wipe* WipeCopy(const Wipe& other) { return new Wipe(other); }

    Wipe* Clone() const override;
    // The transition's body, the softness window and the never-zero flag.
    void Serialize(CArchive& ar) override;
    BOOL CreatePicon(Dib& picon, Clip* clip, Timecode offset) override;
    RefPtr<Dib> GetPicture(int width, int height, double aspect) override;
    BOOL IsPatternWipe() const override { return TRUE; }

    // A new pattern of the size; aspect stretches the round shapes horizontally. Empty when the
    // picture cannot be had.
    RefPtr<Dib> GetPatternDib(int width, int height, double aspect);
    // Fills the pattern; the base has none and leaves it black.
    virtual int CreateAlphaDib(DibSection& pattern);

    double GetSoftnessStart() const { return m_softnessStart; }
    double GetSoftnessEnd() const { return m_softnessEnd; }
    int GetNeverZero() const { return m_bNeverZero; }
    void SetNeverZero(int neverZero) { m_bNeverZero = neverZero; }

    // Normalised distance from the centre, 0 at the centre to 65534 just past the corners; the
    // horizontal offset is stretched by the aspect factor.
    int Distance(int dx, int dy);
    // The clockwise angle round the centre from straight up (dy positive is up), in 1/65536 of a
    // turn.
    int Angle(int dx, int dy);

protected:
    // The kinds' own fields, stored as 32-bit integers in this order behind the wipe's body.
    static void SerializeFields(CArchive& ar, std::initializer_list<int*> fields);
    // The picture kinds' fields: a path, then a resource id.
    static void SerializePicture(CArchive& ar, CString& path, int& resourceId);
    // The text of the name id; empty when it has none.
    CString NameText() const;
    // Sweeps bands one after the other, each from one edge to the other; down the columns when
    // vertical, else along the rows. Snakes run their odd bands mirrored. A stored count of none
    // is held to one band.
    void SweepBands(DibSection& pattern, int& bands, int flags, bool vertical, bool snake);
    // The stored byte of a 16.16 switching moment.
    BYTE Level(int64_t v) const;
    // Stores pixel(x, y, dx, dy) into every pixel; dx and dy are the offsets from the centre,
    // dy positive above it.
    template <class Pixel>
    void ForEachPixel(DibSection& pattern, Pixel pixel);
    void FreeTables();
    // The next number of the pattern's own sequence, which restarts for every pattern.
    int Random();

    int m_bNeverZero;
    int m_nPatternWidth;
    int m_nPatternHeight;
    int m_nAspect;  // 16.16
    double m_softnessStart;
    double m_softnessEnd;

private:
    // Views and the playback threads may ask for patterns at once; the tables and the sequence
    // belong to one pattern at a time.
    std::mutex m_patternLock;
    int m_nDistanceColumns = 0;
    int m_nDistanceRows = 0;
    std::vector<uint16_t> m_distance;
    int m_nAngleSize = 0;
    std::vector<uint16_t> m_angle;
    std::minstd_rand m_random;
};

template <class Pixel>
void Wipe::ForEachPixel(DibSection& pattern, Pixel pixel) {
    const int W = pattern.Width(), H = pattern.Height();
    for (int y = 0; y < H; y++) {
        BYTE* row = pattern.PixelAddress(0, y);
        if (!row)
            continue;
        const int dy = H / 2 - y;
        for (int x = 0; x < W; x++)
            row[x] = pixel(x, y, x - W / 2, dy);
    }
}
