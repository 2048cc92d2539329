/*
 * Converts the mixer's settings between named integers and the register words the box takes. One
 * placement table drives both Pack and Unpack, with the split coefficients and the offset selects
 * handled by hand beside it. Between calls the registers are the master copy: the setters decode
 * them first, so an edit made to m_fields alone is lost at the next setter unless Pack follows it.
 * Mode, sync and format meet in SetMode, while the window edges follow the video standard and
 * SetPosition.
 */
#include "Corvane.h"

#include <algorithm>
#include <cstdlib>

#include "Kestor.h"
#include "KestorHardware.h"

IMPLEMENT_SERIAL(Corvane, KestorDevice, 0x80000001)

namespace {

using F = Corvane::Fields;

// Plain fields: register, first bit, width.
struct Place {
    int F::*field;
    int reg, shift, width;
};
// Pack and Unpack both walk this table, so an entry added here is carried both ways. Bits covered
// neither here nor by the extra code in Pack, such as all of register 15, are written as 0.
constexpr Place kPlaces[] = {
    {&F::a0, 0, 0, 8},          {&F::a1, 0, 8, 1},          {&F::a2, 0, 9, 1},
    {&F::b0, 1, 0, 8},          {&F::b1, 1, 9, 1},          {&F::c, 2, 0, 10},
    {&F::d0, 3, 0, 5},          {&F::d1, 3, 5, 5},          {&F::e0, 4, 0, 8},
    {&F::e1, 4, 8, 1},          {&F::e2, 4, 9, 1},          {&F::keyOffset, 5, 0, 10},
    {&F::keyGainLow, 6, 0, 10}, {&F::keyGainHigh, 7, 0, 10}, {&F::windowRight, 8, 0, 10},
    {&F::windowLeft, 9, 0, 10}, {&F::windowBottom, 10, 0, 10}, {&F::windowTop, 11, 0, 10},
    {&F::f0, 12, 0, 2},         {&F::f1, 12, 2, 2},         {&F::f2, 12, 6, 1},
    {&F::g, 13, 0, 10},         {&F::h, 14, 0, 10},         {&F::keySource, 16, 0, 2},
    {&F::i, 16, 4, 1},          {&F::j0, 17, 0, 1},         {&F::j1, 17, 1, 1},
    {&F::j2, 17, 2, 1},         {&F::j3, 17, 3, 1},         {&F::inputPresent, 17, 7, 1},
    {&F::endLevel, 18, 0, 8},   {&F::endLevelEnable, 18, 8, 1}, {&F::graphicLevel, 19, 0, 8},
    {&F::constantAlpha, 19, 8, 2}, {&F::k0, 20, 0, 8},      {&F::k1, 20, 8, 1},
    {&F::invert, 20, 9, 1},     {&F::imageLevel, 21, 0, 10}, {&F::sourceP, 22, 0, 4},
    {&F::sourceQ, 22, 4, 4},    {&F::l0, 23, 0, 4},         {&F::sourceR, 23, 4, 4},
    {&F::l1, 23, 8, 1},         {&F::l2, 23, 9, 1},         {&F::m0, 24, 0, 8},
    {&F::m1, 24, 8, 1},         {&F::n0, 25, 0, 8},         {&F::n1, 25, 8, 1},
    {&F::n2, 25, 9, 1},         {&F::o0, 26, 0, 10},        {&F::o1, 27, 0, 10},
    {&F::o2, 28, 0, 10},        {&F::u0, 29, 0, 8},         {&F::u1, 29, 8, 1},
    {&F::v0, 30, 0, 10},        {&F::v1, 31, 0, 10},        {&F::e2x, 42, 0, 4},
    {&F::e1x, 42, 4, 4},        {&F::e0x, 42, 8, 2},        {&F::keyLimit0, 43, 0, 10},
    {&F::keyLimit1, 44, 0, 10}, {&F::invertKey, 47, 0, 2},  {&F::keyMode, 47, 2, 1},
};

// Where the two low bits of each coefficient go: register 45 or 46, and the shift.
constexpr int kLowReg[10] = {45, 45, 45, 45, 46, 46, 46, 46, 45, 46};
// Coefficients 0 to 3 fill bits 0 to 7 of register 45 and 4 to 7 the same bits of 46; 8 and 9 then
// take bits 8 and 9 of 45 and 46.
constexpr int kLowShift[10] = {0, 2, 4, 6, 0, 2, 4, 6, 8, 8};

// Input selects are stored with positive values plus one.
int EncodeSelect(int v) { return v > 0 ? v + 1 : 0; }
// Values 0, 1 and 2 travel as codes 0, 2 and 3. EncodeSelect never yields code 1, which decodes to
// 0.
int DecodeSelect(int code) { return code > 0 ? code - 1 : 0; }

CRect Intersect(const CRect& a, const CRect& b) {
    CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom));
    // Rectangles that merely touch count as not overlapping and also give the zero rectangle.
    if (r.left >= r.right || r.top >= r.bottom)
        return CRect(0, 0, 0, 0);
    return r;
}

}  // namespace

// Fills the fields directly: the default constructor would call SharedDefault again while its
// static is still being built.
Corvane::Corvane(Tag) { SetDefaults(); }

Corvane& Corvane::SharedDefault() {
    // Owned by the module: a load of the library that ends with its unload gives it back.
    static Corvane image(Tag{});
    return image;
}

Corvane::Corvane() : KestorDevice() { CopyFrom(SharedDefault()); }

Corvane::Corvane(int) { SetDefaults(); }

Corvane::Corvane(const Corvane& other) : KestorDevice() { CopyFrom(other); }

void Corvane::CopyFrom(const Corvane& other) {
    Assign(other);
    // m_fields is not copied but rebuilt from the registers, so the two agree afterwards.
    Unpack();
}

void Corvane::Serialize(CArchive& ar) {
    // Packing first lets a store see the latest fields; unpacking afterwards makes the fields
    // follow a load.
    Pack();
    KestorDevice::Serialize(ar);
    Unpack();
}

void Corvane::WriteRegister(KestorHardware* engine, int reg, int value) { engine->WriteMixerRegister(reg, value); }

void Corvane::Pack() {
    const F& f = m_fields;
    DWORD r[kRegisters] = {};
    for (const Place& p : kPlaces)
        r[p.reg] |= static_cast<DWORD>(f.*p.field & ((1 << p.width) - 1)) << p.shift;
    r[17] |= static_cast<DWORD>(EncodeSelect(f.inputSelectS) & 3) << 4;
    r[17] |= static_cast<DWORD>(EncodeSelect(f.inputSelectT) & 3) << 8;
    for (int i = 0; i < 10; ++i) {
        // The coefficient is cut to 12 bits, the upper ten in its own register and the lower two
        // in a shared one. For example -5 is 0xFFB, stored as 0x3FE and 3.
        const unsigned c = static_cast<unsigned>(f.coef[i]) & 0xFFF;
        r[32 + i] = c >> 2;
        r[kLowReg[i]] |= (c & 3) << kLowShift[i];
    }
    std::copy(r, r + kRegisters, m_registers);
}

void Corvane::Unpack() {
    F& f = m_fields;
    const DWORD* r = m_registers;
    for (const Place& p : kPlaces)
        f.*p.field = static_cast<int>((r[p.reg] >> p.shift) & ((1u << p.width) - 1));
    f.inputSelectS = DecodeSelect(static_cast<int>((r[17] >> 4) & 3));
    f.inputSelectT = DecodeSelect(static_cast<int>((r[17] >> 8) & 3));
    for (int i = 0; i < 10; ++i) {
        int c = static_cast<int>(((r[32 + i] & 0x3FF) << 2) | ((r[kLowReg[i]] >> kLowShift[i]) & 3));
        // Restores the sign: 0xFFB is 4091, at least 0x800, so it becomes 4091 - 4096 = -5.
        f.coef[i] = c >= 0x800 ? c - 0x1000 : c;
    }
}

// Changes fields only, so the caller must Pack. The key offset, gains and source are left alone.
void Corvane::KeyDefaultFields() {
    F& f = m_fields;
    for (int& c : f.coef)
        c = 0;
    f.coef[1] = f.coef[7] = 1024;
    f.e0x = 1;
    f.e1x = f.e2x = 0;
    f.keyLimit0 = f.keyLimit1 = 0;
    f.invertKey = 1;
    f.keyMode = 0;
}

void Corvane::SetDefaults() {
    F& f = m_fields;
    f = F{};
    f.a0 = 255;
    f.c = 256;
    f.d1 = 31;
    f.e0 = 255;
    f.e1 = 1;
    f.keyGainHigh = 255;
    f.f0 = 2;
    f.f1 = 1;
    f.g = 128;
    f.keySource = 2;
    f.j2 = f.j3 = 1;
    f.inputPresent = 1;
    f.inputSelectT = 2;
    f.constantAlpha = 1;
    f.k0 = 128;
    f.k1 = 1;
    f.imageLevel = 128;
    f.sourceP = 5;
    f.sourceQ = 2;
    f.sourceR = 2;
    f.u0 = 255;
    // The edges depend on m_standard, so defaults set after a change of standard get that
    // standard's window.
    const CRect w = GetWindow();
    f.windowLeft = w.left;
    f.windowTop = w.top;
    f.windowRight = w.right;
    f.windowBottom = w.bottom;
    KeyDefaultFields();
    Pack();
}

void Corvane::SetKeyDefaults() {
    Unpack();
    KeyDefaultFields();
    Pack();
}

CRect Corvane::GetWindow(int standard) {
    return standard == 1 ? CRect(141, 20, 853, 590) : CRect(135, 20, 853, 498);
}

CRect Corvane::GetWindow() const { return GetWindow(m_standard); }

// A real change puts the window back to the full picture, dropping any earlier SetPosition; the
// same standard again changes nothing.
void Corvane::ApplyStandard(int standard) {
    if (standard == m_standard)
        return;
    Unpack();
    m_standard = standard;
    const CRect w = GetWindow();
    m_fields.windowLeft = w.left;
    m_fields.windowTop = w.top;
    m_fields.windowRight = w.right;
    m_fields.windowBottom = w.bottom;
    Pack();
}

void Corvane::SetStandard(int standard) {
    ApplyStandard(standard);
    if (this != &SharedDefault())
        SharedDefault().ApplyStandard(standard);
}

// Also resets the image level and the three sources, so it undoes SetImageLevel and
// EnableChromaKeyer. A mode other than 0, 1 or 2 leaves the graphic level and constant alpha as
// they were.
void Corvane::SetMode(int mode) {
    Unpack();
    F& f = m_fields;
    // The requested mode is kept even in review, so that SetSync can bring it back when review
    // ends.
    m_mode = mode;
    f.imageLevel = 128;
    if (m_format == KR_INPUT_OFF) {
        f.inputPresent = 0;
        f.inputSelectT = 1;
        f.sourceP = 4;
    } else {
        f.inputPresent = 1;
        f.inputSelectT = 2;
        f.sourceP = 5;
    }
    f.sourceQ = f.sourceR = 2;
    // In review the mixer shows the video only, whatever the mode.
    const int m = m_sync == KR_REVIEW ? 0 : mode;
    if (m == 0) {
        f.graphicLevel = 0;
        f.constantAlpha = 1;
    } else if (m == 1) {
        f.graphicLevel = 128;
        f.constantAlpha = 1;
    } else if (m == 2) {
        f.graphicLevel = 128;
        f.constantAlpha = 0;
    }
    Pack();
}

void Corvane::SetSync(int sync) {
    m_sync = sync;
    SetMode(m_mode);
}

void Corvane::SetFormat(int format) {
    m_format = format;
    SetMode(m_mode);
}

void Corvane::SetGraphicLevel(int level) {
    Unpack();
    m_fields.graphicLevel = level;
    Pack();
}

// Reads the register, so a level changed only in m_fields is not seen before Pack.
int Corvane::GetGraphicLevel() const { return static_cast<int>(m_registers[19] & 0xFF); }

void Corvane::SetImageLevel(int level) {
    Unpack();
    m_fields.imageLevel = level;
    Pack();
}

void Corvane::EnableChromaKeyer() {
    Unpack();
    m_fields.sourceP = m_fields.sourceQ = m_fields.sourceR = 4;
    Pack();
}

// Fits the window to a graphic shifted by x and y; a positive x moves the window left. With edges
// 135 to 853, no soft edge and x = 100, the shifted window is 35 to 753 and the result 135 to 753.
void Corvane::SetPosition(int x, int y, int replace) {
    Unpack();
    F& f = m_fields;
    const CRect w = GetWindow();
    CRect moved(w.left - x, w.top - y, w.right - x, w.bottom - y);
    CRect r = Intersect(moved, w);
    int g = f.keyGainHigh << 8 | f.keyGainLow;
    // Keeps the divisor at 255 or more, so it is never 0 and m is at most 255. The default gain
    // 0xFF00 gives m = 0, and a gain of 0x1000 gives 14.
    if (g < 255)
        g = 256;
    const int m = 0xFF00 / g - 1;  // the soft edge's width
    if (m > 0) {
        // The sides are pulled in by no more than the shift itself, so x = 0 leaves them in place.
        const int mx = std::min(m, std::abs(x));
        r = CRect(r.left + mx, r.top + m, r.right - mx, r.bottom - m);
    }
    // Without replace the window already set also limits the result, so successive calls add up.
    if (!replace)
        r = Intersect(CRect(f.windowLeft, f.windowTop, f.windowRight, f.windowBottom), r);
    // Edges at or beyond the picture's edge move out of sight with their soft edge.
    if (r.left - m <= w.left)
        r.left = w.left - m;
    if (r.top - m <= w.top)
        r.top = w.top - m;
    if (r.right + m >= w.right)
        r.right = w.right + m;
    if (r.bottom + m >= w.bottom)
        r.bottom = w.bottom + m;
    f.windowLeft = r.left;
    f.windowTop = r.top;
    f.windowRight = r.right;
    f.windowBottom = r.bottom;
    Pack();
}
