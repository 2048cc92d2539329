/*
 * Draws the change from one picture to another in software and describes the same change to the
 * box. Mix picks the drawing from the type and, except for a fade, swaps pictures, progress and
 * type when the clip's flag 16 is set; LoadInEffect and LoadOutEffect turn the type into the box's
 * wipe, slide and fade values. The pattern wipe works from a cached 8-bit picture and the value
 * ranges made from it, both guarded by m_pictureLock. CheckFits and GetMaxDuration decide where a
 * transition may go and how long it may be, more strictly while the tape constraints setting is
 * on.
 */
#include "content/Transition.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KestorEffect.h"
#include "model/Clip.h"
#include "model/Dib.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

// VERSIONABLE_SCHEMA lets objects stored under another schema number reach Serialize, which does
// not look at the number; a changed layout needs a branch on GetObjectSchema there.
IMPLEMENT_SERIAL(Transition, Asset, VERSIONABLE_SCHEMA | 1)

namespace {
// Before the settings exist the constraints count as off.
BOOL TapeConstraints() {
    Settings* settings = GetSettings();
    return settings && settings->GetMakeTapeConstraints();
}
}  // namespace

Transition::Transition() : m_nType(typeNoTransition), m_nNameId(0) {}

// The cached picture and its ranges are not handed on, so each object keeps a cache under its own
// lock.
Transition::Transition(const Transition& other)
    : Asset(other), m_nType(other.m_nType), m_nNameId(other.m_nNameId), m_cachedAspect(other.m_cachedAspect) {}

// The object comes from new and no reference to it is kept here, so the caller has to take charge
// of it.
Transition* Transition::TransitionOfType(int type, int nameId) {
    Transition* transition = new Transition;
    transition->m_nType = type;
    transition->m_nNameId = nameId;
    return transition;
}

Transition* Transition::Clone() const { return TransitionCopy(*this); }

// Both branches must keep the same order, type and then name, and the LONG width, or stored movies
// no longer read back.
void Transition::Serialize(CArchive& ar) {
    Asset::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_nType) << static_cast<LONG>(m_nNameId);
    } else {
        LONG type = 0, nameId = 0;
        ar >> type >> nameId;
        m_nType = type;
        m_nNameId = nameId;
    }
}

// The name id does double duty: here it selects a bitmap resource, and in GetDisplayName the
// string with the same number. An id of 0 or less means there is neither.
BOOL Transition::CreatePicon(Dib& picon, Clip*, Timecode) {
    if (m_nNameId <= 0)
        return FALSE;
    if (picon.LoadResource(static_cast<UINT>(m_nNameId)))
        return TRUE;
    LogMessage("Transition::CreatePicon: could not load bitmap resource %d\n", m_nNameId);
    return FALSE;
}

CString Transition::GetTypeName(Clip* clip) {
    return LoadResString(clip && clip->GetTrack() != 0 ? 50467 : 50460);
}

CString Transition::GetDisplayName(Clip* clip) {
    CString name = m_nNameId > 0 ? LoadResString(static_cast<UINT>(m_nNameId)) : CString();
    return name.IsEmpty() ? GetTypeName(clip) : name;
}

// Gives the type that runs the opposite way, for Mix when it has swapped the pictures. The table
// is its own inverse: 4 gives 6 and 6 gives 4, 8 gives 11 and 11 gives 8. Types 0 to 3 and those
// outside the table stay as they are.
int Transition::GetReverseType() const {
    static const int reverse[20] = {0, 1, 2, 3, 6, 7, 4, 5, 11, 10, 9, 8, 14, 15, 12, 13, 18, 19, 16, 17};
    return m_nType >= 0 && m_nType < 20 ? reverse[m_nType] : m_nType;
}

// The wipe number for the box. Types 16 to 19 go through the table because the box orders the
// edges differently (16 gives 2, 17 gives 0); types 20 to 33 are shifted down to 4 to 17.
int Transition::GetWipeType() const {
    static const int edge[4] = {2, 0, 3, 1};
    if (m_nType == typePatternWipe)
        return wipeAlpha;
    if (m_nType >= 16 && m_nType <= 19)
        return edge[m_nType - 16];
    if (m_nType >= 20 && m_nType <= 33)
        return m_nType - 16;
    return wipeNone;
}

// The slide number for the box: 4 gives 2, 5 gives 0, and the corner types 8 to 11 give 4 to 7.
// Other types get 8, including 12 to 15, which only the software drawing treats as pushes.
int Transition::GetSlideType() const {
    static const int slide[8] = {2, 0, 3, 1, 4, 5, 6, 7};
    return m_nType >= 4 && m_nType <= 11 ? slide[m_nType - 4] : 8;
}

int Transition::GetFadeType() const {
    if (m_nType == typeDissolve)
        return 2;
    return IsFade() ? 5 : 6;
}

BOOL Transition::IsAllowedOnTape() const {
    if (!TapeConstraints())
        return TRUE;
    return !IsAlphaWipe() && m_nType != typeDissolve;
}

// The shorter limit of Timecode(2, 0) needs the constraints, track 1 and a neighbour that touches
// the clip; a fade with neighbours on both sides is exempt. A following clip that starts after a
// gap is no neighbour, and a free-standing clip has none before it. Everything else gets
// DefaultDuration.
Timecode Transition::GetMaxDuration(Clip* clip) const {
    BOOL constraints = TapeConstraints();
    if (constraints && clip) {
        Clip* before = clip->IsFreeStanding() ? NULL : clip->GetPrev();
        Clip* after = clip->GetNext();
        if (after && after->GetStart() > clip->GetEnd())
            after = NULL;
        if ((before || after) && clip->GetTrack() == 1 && !(IsFade() && before && after))
            return Timecode(2, 0);
    }
    return DefaultDuration();
}

RefPtr<Dib> Transition::GetCachedPicture(int width, int height, double aspect) {
    std::lock_guard<std::mutex> lock(m_pictureLock);
    return CachedPictureLocked(width, height, aspect);
}

// The caller must hold m_pictureLock. The picture is made again when the size or the aspect
// differs, and also when the last attempt gave null, so a failure is retried on the next call.
RefPtr<Dib> Transition::CachedPictureLocked(int width, int height, double aspect) {
    Dib* cached = m_cachedPicture;
    if (!cached || cached->Width() != width || cached->Height() != height ||
        m_cachedAspect != aspect) {
        m_cachedPicture = GetPicture(width, height, aspect);
        m_cachedAspect = aspect;
        // The ranges belong to the picture they were made from.
        m_patternRanges.reset();
        // The address has to be forgotten with the picture: a later Dib may be allocated at the
        // same place and would then pass for the one the ranges describe.
        m_patternRangesOf = nullptr;
    }
    return m_cachedPicture;
}

// Returns the 8-bit pattern and, through ranges, the lowest and highest value of each run of
// kPatternRun pixels, row after row. A pattern that is missing or not 8-bit leaves ranges null,
// which AlphaWipe checks. Both results are counted references, so a drawing can go on with them
// after the lock is released, even if another size replaces the cache.
RefPtr<Dib> Transition::GetAlphaPattern(int width, int height, std::shared_ptr<const PatternRanges>* ranges) {
    std::lock_guard<std::mutex> lock(m_pictureLock);
    // GetCachedPicture would lock the same non-recursive mutex a second time, hence the inner
    // method.
    RefPtr<Dib> pattern = CachedPictureLocked(width, height, 1.0);
    if (pattern && pattern->BitCount() == 8 && pattern->GetBits() && m_patternRangesOf != pattern.Get()) {
        auto made = std::make_shared<PatternRanges>();
        const int W = pattern->Width(), H = pattern->Height();
        for (int y = 0; y < H; y++) {
            const BYTE* a = pattern->PixelAddress(0, y);
            for (int x0 = 0; x0 < W; x0 += kPatternRun) {
                BYTE low = 255, high = 0;
                for (int x = x0; x < std::min(W, x0 + kPatternRun); x++) {
                    low = std::min(low, a[x]);
                    high = std::max(high, a[x]);
                }
                // Low byte lowest, high byte highest: values from 0x10 to 0x30 are stored as
                // 0x3010. The last run of a row may be shorter than kPatternRun but still takes
                // one entry.
                made->push_back(static_cast<uint16_t>(low | high << 8));
            }
        }
        m_patternRanges = made;
        m_patternRangesOf = pattern.Get();
    }
    *ranges = m_patternRanges;
    return pattern;
}

Timecode Transition::DefaultDuration() { return TapeConstraints() ? Timecode(4, 0) : Timecode(10, 0); }

// Tells whether the transition may stand at the position on the target, and on refusal puts the
// reason into message when one is given; a null target is refused without a text. Both ends of the
// target are allowed positions.
BOOL Transition::CheckFits(Clip* target, Timecode position, CString* message) const {
    if (!target)
        return FALSE;
    if (target->GetTrack() == 1 && !IsAllowedOnTape()) {
        if (message)
            *message = LoadResString(m_nType == typeDissolve ? 50662 : 50653);
        return FALSE;
    }
    if (position < target->GetStart() || position > target->GetEnd()) {
        if (message)
            *message = LoadResString(50644);
        return FALSE;
    }
    if (!TapeConstraints() || IsFade() || target->GetTrack() != 0)
        return TRUE;
    // On track 0 under the constraints, two graphics that meet may be joined only by a fade. The
    // neighbour is the clip before when the position is the target's start, otherwise the one
    // after. Transitions in between are skipped, and a clip beyond a gap does not count.
    Clip* neighbour = NULL;
    if (position == target->GetStart()) {
        Clip* c = target->GetPrev();
        while (c && c->GetAssetType() == typeTransition)
            c = c->GetPrev();
        if (c && !(c->GetEnd() < target->GetStart()))
            neighbour = c;
    } else {
        Clip* c = target->GetNext();
        while (c && c->GetAssetType() == typeTransition)
            c = c->GetNext();
        if (c && !(target->GetEnd() < c->GetStart()))
            neighbour = c;
    }
    if (neighbour && target->GetAssetType() == typeGraphic && neighbour->GetAssetType() == typeGraphic) {
        if (message)
            *message = LoadResString(50652);
        return FALSE;
    }
    return TRUE;
}

// ---- the box ---------------------------------------------------------------------------------

void Transition::LoadEffect(KestorEffect* effect, Clip* clip, bool in) const {
    if (!effect)
        return;
    auto set = [&](int duration, int wipe, int slide, int fade) {
        if (in)
            effect->SetInEffect(duration, static_cast<KR_WIPE_TYPE>(wipe), static_cast<KR_SLIDE_TYPE>(slide),
                                static_cast<KR_FADE_TYPE>(fade), 0);
        else
            effect->SetOutEffect(duration, static_cast<KR_WIPE_TYPE>(wipe), static_cast<KR_SLIDE_TYPE>(slide),
                                 static_cast<KR_FADE_TYPE>(fade), 0);
    };
    // A fade on the main track is the video's own fade through black; elsewhere it fades the graphic.
    const bool fadeEdge = IsFade() && !(clip && clip->GetTrack() != 0);
    // A missing clip counts as the main track here, so the null check further down is reached only
    // by types that are not fades.
    if (fadeEdge) {
        // The in part is sent with duration 0 and the out part carries the whole length of the
        // clip.
        if (in)
            set(0, KR_NO_WIPE, KR_NO_SLIDE, KR_FADE_VIDEO_OUT);
        else
            set(clip ? static_cast<int>(clip->GetDuration()) : 0, KR_NO_WIPE, KR_NO_SLIDE,
                clip ? KR_FADE_VIDEO_IN : KR_FADE_GRAPHIC_IN);
        return;
    }
    if (!clip) {
        set(0, KR_NO_WIPE, KR_NO_SLIDE, in ? KR_FADE_GRAPHIC_IN : KR_FADE_GRAPHIC_OUT);
        return;
    }
    const bool fades = m_nType == typeDissolve || IsFade();
    // The box has two pattern wipes, one for each direction, so a reversed clip changes the wipe
    // number here, where the software drawing mirrors its table instead.
    int wipe = GetWipeType();
    if (wipe == KR_WIPE_ALPHA && clip->IsReversed())
        wipe = KR_WIPE_BETA;
    set(clip->GetDuration(), wipe, GetSlideType(),
        fades ? (in ? KR_FADE_GRAPHIC_IN : KR_FADE_GRAPHIC_OUT) : KR_NO_FADE);
}

int Transition::LoadInEffect(KestorEffect* effect, Clip* clip) const {
    LoadEffect(effect, clip, true);
    return 1;
}

int Transition::LoadOutEffect(KestorEffect* effect, Clip* clip) const {
    LoadEffect(effect, clip, false);
    return 1;
}

// ---- software drawing ------------------------------------------------------------------------

void Transition::Scaled(Dib* destination, Dib* picture, double level) {
    if (!picture) {
        destination->Set(0);
        return;
    }
    if (picture != destination)
        destination->Copy(*picture);
    destination->ScaleBrightness(level);
}

// The destination may be one of the two pictures. The mix is then made in place, starting from
// whichever picture is already there: at progress 0.25 either the second is mixed into the first
// by 0.25 or the first into the second by 0.75. A missing picture counts as black, which turns the
// dissolve into a change of brightness.
void Transition::Dissolve(Dib* destination, Dib* first, Dib* second, double progress) {
    if (!first && !second) {
        destination->Set(0);
    } else if (!second) {
        Scaled(destination, first, 1.0 - progress);
    } else if (!first) {
        Scaled(destination, second, progress);
    } else if (destination == first) {
        destination->Dissolve(*second, progress);
    } else {
        if (destination != second)
            destination->Copy(*second);
        destination->Dissolve(*first, 1.0 - progress);
    }
}

void Transition::Fade(Clip* clip, Dib* destination, Dib* pictureA, Dib* pictureB, double progress) {
    if (clip->GetFlag18()) {  // nothing before: fade in from black
        Scaled(destination, pictureB, progress);
    } else if (clip->GetFlag19()) {  // nothing after: fade out to black
        Scaled(destination, pictureA, 1.0 - progress);
    } else {
        FadeThroughBlack(destination, pictureA, pictureB, progress);
    }
}

void Transition::FadeThroughBlack(Dib* destination, Dib* pictureA, Dib* pictureB, double progress) {
    if ((progress <= 0.5 && !pictureA) || (progress >= 0.5 && !pictureB))
        destination->Set(0);
    else if (progress > 0.5)
        Scaled(destination, pictureB, (progress - 0.5) * 2);
    else
        Scaled(destination, pictureA, 1.0 - 2 * progress);
}

namespace {

// One picture's part of a two-part drawing: where it goes and where it comes from.
struct Part {
    Dib* picture;
    CRect rect;
    CPoint from;
};

void CopyPart(Dib* destination, const Part& part) {
    if (!part.rect.IsRectEmpty())
        destination->Copy(*part.picture, &part.rect, &part.from);
}

void BlackPart(Dib* destination, const Part& part) {
    if (!part.rect.IsRectEmpty())
        destination->Set(0, &part.rect);
}

// The first picture's part and then the second's; when the destination is the second picture its
// own part moves first, before the first picture covers what it reads from. Missing pictures
// leave black.
void DrawTwoParts(Dib* destination, const Part& first, const Part& second) {
    if (second.picture && destination == second.picture)
        CopyPart(destination, second);
    if (first.picture)
        CopyPart(destination, first);
    if (second.picture && destination != second.picture)
        CopyPart(destination, second);
    // Black goes in after the copies: when the destination is also a source, an earlier fill would
    // erase pixels that a part still has to read.
    if (!first.picture)
        BlackPart(destination, first);
    if (!second.picture)
        BlackPart(destination, second);
}

// Sizes times progress are cut towards zero.
int Scale(int size, double progress) { return static_cast<int>(size * progress); }

}  // namespace

// On the main track the first picture slides away and uncovers the second, which stays in place;
// on other tracks the second slides in over a first that stays. With W = 720 and p = 0.25, effect
// 4 puts the edge at b = 540: the main track shows the first from its column 180 and the second
// from 540, other tracks show both from column 0.
void Transition::Slide(int effect, bool mainTrack, Dib* d, Dib* first, Dib* second, double p) {
    const int W = d->Width(), H = d->Height();
    Part f{first, {}, {0, 0}}, s{second, {}, {0, 0}};
    switch (effect) {
    case 4: {
        const int b = Scale(W, 1 - p);
        f.rect = CRect(0, 0, b, H);
        s.rect = CRect(b, 0, W, H);
        if (mainTrack) {
            f.from = CPoint(W - b, 0);
            s.from = CPoint(b, 0);
        }
        break;
    }
    case 5: {
        const int b = Scale(H, 1 - p);
        f.rect = CRect(0, 0, W, b);
        s.rect = CRect(0, b, W, H);
        if (mainTrack) {
            f.from = CPoint(0, H - b);
            s.from = CPoint(0, b);
        }
        break;
    }
    case 6: {
        const int b = Scale(W, p);
        f.rect = CRect(b, 0, W, H);
        s.rect = CRect(0, 0, b, H);
        if (!mainTrack) {
            f.from = CPoint(b, 0);
            s.from = CPoint(W - b, 0);
        }
        break;
    }
    default: {
        const int b = Scale(H, p);
        f.rect = CRect(0, b, W, H);
        s.rect = CRect(0, 0, W, b);
        if (!mainTrack) {
            f.from = CPoint(0, b);
            s.from = CPoint(0, H - b);
        }
        break;
    }
    }
    DrawTwoParts(d, f, s);
}

// The second picture fills a corner that grows in both directions while the first stays put around
// it. On the main track the second is uncovered in place; elsewhere it slides in diagonally, its
// opposite corner leading. At 720 by 576 and p = 0.5, effect 8 draws into (360, 288) to (720,
// 576), reading from (360, 288) on the main track and from (0, 0) otherwise.
void Transition::CornerSlide(int effect, bool mainTrack, Dib* d, Dib* first, Dib* second, double p) {
    const int W = d->Width(), H = d->Height();
    const int w = Scale(W, p), h = Scale(H, p);
    CRect corner;
    CPoint opposite;
    switch (effect) {
    case 8:
        corner = CRect(W - w, H - h, W, H);
        opposite = CPoint(0, 0);
        break;
    case 9:
        corner = CRect(0, H - h, w, H);
        opposite = CPoint(W - w, 0);
        break;
    case 10:
        corner = CRect(W - w, 0, W, h);
        opposite = CPoint(0, H - h);
        break;
    default:
        corner = CRect(0, 0, w, h);
        opposite = CPoint(W - w, H - h);
        break;
    }
    const CRect frame = d->GetRect();
    const CPoint from = mainTrack ? corner.TopLeft() : opposite;
    if (second && d == second && !corner.IsRectEmpty())
        d->Copy(*second, &corner, &from);
    if (first)
        d->CopyBorder(*first, frame, corner);
    if (second && d != second && !corner.IsRectEmpty())
        d->Copy(*second, &corner, &from);
    if (!first)
        d->Set(0, &frame, &corner);
    if (!second && !corner.IsRectEmpty())
        d->Set(0, &corner);
}

// Both pictures move together, on any track. With W = 720 and p = 0.25, effect 12 has v = 540: the
// first shows its columns 180 to 719 at the left and the second its columns 0 to 179 behind it.
void Transition::Push(int effect, Dib* d, Dib* first, Dib* second, double p) {
    const int W = d->Width(), H = d->Height();
    Part f{first, {}, {0, 0}}, s{second, {}, {0, 0}};
    switch (effect) {
    case 12: {
        const int v = Scale(W, 1 - p);
        f = Part{first, CRect(0, 0, v, H), CPoint(W - v, 0)};
        s = Part{second, CRect(v, 0, W, H), CPoint(0, 0)};
        break;
    }
    case 13: {
        const int v = Scale(H, 1 - p);
        f = Part{first, CRect(0, 0, W, v), CPoint(0, H - v)};
        s = Part{second, CRect(0, v, W, H), CPoint(0, 0)};
        break;
    }
    case 14: {
        const int v = Scale(W, p);
        f = Part{first, CRect(v, 0, W, H), CPoint(0, 0)};
        s = Part{second, CRect(0, 0, v, H), CPoint(W - v, 0)};
        break;
    }
    default: {
        const int v = Scale(H, p);
        f = Part{first, CRect(0, v, W, H), CPoint(0, 0)};
        s = Part{second, CRect(0, 0, W, v), CPoint(0, H - v)};
        break;
    }
    }
    DrawTwoParts(d, f, s);
}

// One edge value serves both rectangles, so they meet without gap or overlap however the size is
// rounded. Effect 16 at W = 720 and p = 0.25 shows the second picture from column 540 on.
void Transition::EdgeWipe(int effect, Dib* d, Dib* first, Dib* second, double p) {
    const int W = d->Width(), H = d->Height();
    CRect f, s;
    switch (effect) {
    case 16: {
        const int v = Scale(W, 1 - p);
        f = CRect(0, 0, v, H);
        s = CRect(v, 0, W, H);
        break;
    }
    case 17: {
        const int v = Scale(H, 1 - p);
        f = CRect(0, 0, W, v);
        s = CRect(0, v, W, H);
        break;
    }
    case 18: {
        const int v = Scale(W, p);
        f = CRect(v, 0, W, H);
        s = CRect(0, 0, v, H);
        break;
    }
    default: {
        const int v = Scale(H, p);
        f = CRect(0, v, W, H);
        s = CRect(0, 0, W, v);
        break;
    }
    }
    // Neither picture moves: each part comes from its own place.
    DrawTwoParts(d, Part{first, f, f.TopLeft()}, Part{second, s, s.TopLeft()});
}

// Gives each pattern value its share of the second picture, from 0 to 255; high values change over
// first. At progress 0.5, b is 127 and the soft edge runs from d = 123 to e = 133, so value 128
// gets 255 * 5 / 10 = 127. A reversed table lets low values go first.
void Transition::MakeAlphaTable(BYTE table[256], double progress, const Clip* clip) {
    const int b = static_cast<int>(progress * 255);
    const int c = b != 0 && b != 255 ? 5 : 0;
    const int d = std::max(255 - b - c, 0);
    const int e = std::min(255 - b + c, 255);
    // Mix swaps the pictures and the progress for flag 16, which would turn the order of the
    // pattern round; comparing the two flags makes up for that, and both set together cancel out.
    const bool reversed = clip && clip->GetFlag16() != clip->IsReversed();
    for (int i = 0; i < 256; i++) {
        int level;
        if (i <= d)
            level = 0;
        else if (i >= e)
            level = 255;
        else
            level = (255 * i - 255 * d) / (e - d);
        // No division by zero can occur: when d and e are equal, the two tests above catch every
        // i.
        table[reversed ? 255 - i : i] = static_cast<BYTE>(level);
    }
}

namespace {

// Row y of a picture that can stand beside the destination byte for byte; null reads as black.
const BYTE* SourceRow(const Dib* picture, const Dib* destination, int y) {
    // A larger picture is accepted and read from its first columns and rows; one that is smaller
    // or has another depth is treated as missing, not converted.
    if (!picture || !picture->GetBits() || picture->BitCount() != destination->BitCount() ||
        picture->Width() < destination->Width() || picture->Height() < destination->Height())
        return NULL;
    return picture->PixelAddress(0, y);
}

// The weight of each byte of n pixels of B bytes: their pixel's weight.
template <int B>
void ByteWeights(uint16_t* out, const BYTE* pattern, const uint16_t* weight, int n) {
    for (int i = 0; i < n; i++, out += B) {
        const uint16_t w = weight[pattern[i]];
        for (int k = 0; k < B; k++)
            out[k] = w;
    }
}

// d[i] = (f[i] * (256 - w[i]) + s[i] * w[i]) >> 8 for n bytes: a weight of 0 gives f, 256 gives s.
// Sixteen bytes at a time where the processor has the vector instructions every x86-64 has.
void BlendWeighted(BYTE* d, const BYTE* f, const BYTE* s, const uint16_t* w, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // The sum is at most 255 * 256 = 65280, so it fits 16 unsigned bits. The shift has to be the
    // logical one, because an arithmetic shift would take sums from 32768 up as negative.
    const __m128i zero = _mm_setzero_si128(), whole = _mm_set1_epi16(256);
    auto half = [&](__m128i fv, __m128i sv, __m128i wv) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(fv, _mm_sub_epi16(whole, wv)), _mm_mullo_epi16(sv, wv)), 8);
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i fv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
        const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i + 8));
        const __m128i low = half(_mm_unpacklo_epi8(fv, zero), _mm_unpacklo_epi8(sv, zero), w0);
        const __m128i high = half(_mm_unpackhi_epi8(fv, zero), _mm_unpackhi_epi8(sv, zero), w1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(low, high));
    }
#endif
    // Handles the bytes left over after the last full sixteen, or all of them without SSE2. With f
    // = 200, s = 100 and w = 128 the result is (25600 + 12800) >> 8 = 150.
    for (; i < n; ++i)
        d[i] = static_cast<BYTE>((f[i] * (256 - w[i]) + s[i] * w[i]) >> 8);
}

}  // namespace

// Mixes the pictures by the pattern's values; the destination may be either of them. Without a
// usable pattern of exactly the destination's size it logs and leaves the destination untouched.
void Transition::AlphaWipe(Dib* destination, Dib* first, Dib* second, double progress, Clip* clip) {
    BYTE table[256];
    MakeAlphaTable(table, progress, clip);
    const int W = destination->Width(), H = destination->Height();
    std::shared_ptr<const PatternRanges> ranges;
    RefPtr<Dib> pattern = GetAlphaPattern(W, H, &ranges);
    if (!pattern || pattern->Width() != W || pattern->Height() != H || pattern->BitCount() != 8 ||
        !pattern->GetBits() || !ranges) {
        LogMessage("Transition::AlphaWipe invalid alpha dib\n");
        return;
    }
    const int bits = destination->BitCount();
    const int bytes = bits / 8;
    // A missing picture reads as a black row.
    const std::vector<BYTE> black(static_cast<size_t>(W) * 4);
    // Most of the pattern has gone over or not yet at any moment: a run of pixels whose lowest and
    // highest values give the same end of the table (which only rises, or only falls) is copied
    // whole, together with the runs beside it that come from the same picture; only the soft edge
    // is mixed pixel by pixel.
    const int runs = (W + kPatternRun - 1) / kPatternRun;
    // The blending weight of each pattern value: its level, where 255 is the second picture itself.
    uint16_t weight[256];
    // Weight 255 would not quite reach the second picture: 255 * 255 >> 8 is 254 over black, while
    // 256 gives 255.
    for (int i = 0; i < 256; i++)
        weight[i] = static_cast<uint16_t>(table[i] == 255 ? 256 : table[i]);
    for (int y = 0; y < H; y++) {
        if (bits != 8 && bits != 24 && bits != 32) {
            LogMessage("Transition:AlphaWipe: invalid bitcount");
            continue;
        }
        BYTE* row = destination->PixelAddress(0, y);
        const BYTE* a = pattern->PixelAddress(0, y);
        const BYTE* f = SourceRow(first, destination, y);
        const BYTE* s = SourceRow(second, destination, y);
        if (!row || !a)
            continue;
        if (!f)
            f = black.data();
        if (!s)
            s = black.data();
        const uint16_t* range = ranges->data() + static_cast<size_t>(y) * runs;
        // The pixels from `from` up to `to` of the row come whole from one picture.
        auto copy = [&](const BYTE* picture, int from, int to) {
            // When the destination is itself the source, its pixels are already right, and memcpy
            // must not be given overlapping memory.
            if (picture + from * bytes != row + from * bytes)
                std::memcpy(row + from * bytes, picture + from * bytes, static_cast<size_t>(to - from) * bytes);
        };
        int start = 0;           // where the pending whole run begins
        const BYTE* whole = f;   // its picture
        bool pending = false;
        for (int r = 0; r < runs; r++) {
            const int x0 = r * kPatternRun, x1 = std::min(W, x0 + kPatternRun);
            const int m = table[range[r] & 0xFF];
            // Equal results at both ends are not enough: a run that is even but half mixed still
            // has to be blended.
            if (m == table[range[r] >> 8] && (m == 0 || m == 255)) {
                const BYTE* picture = m == 0 ? f : s;
                // A run from the other picture ends the pending stretch, so a single copy never
                // spans two sources.
                if (pending && picture != whole) {
                    copy(whole, start, x0);
                    pending = false;
                }
                if (!pending) {
                    start = x0;
                    whole = picture;
                    pending = true;
                }
                continue;
            }
            if (pending) {
                copy(whole, start, x0);
                pending = false;
            }
            uint16_t weights[kPatternRun * 4];
            if (bytes == 3)
                ByteWeights<3>(weights, a + x0, weight, x1 - x0);
            else if (bytes == 4)
                ByteWeights<4>(weights, a + x0, weight, x1 - x0);
            else
                ByteWeights<1>(weights, a + x0, weight, x1 - x0);
            const int offset = x0 * bytes;
            BlendWeighted(row + offset, f + offset, s + offset, weights, static_cast<size_t>(x1 - x0) * bytes);
        }
        // A stretch that reaches the right edge has no later run to end it.
        if (pending)
            copy(whole, start, W);
    }
}

// A fade is handled before the swap, so flag 16 does not affect it. For the others the swap keeps
// the edge but changes what moves: type 4 at 0.25 becomes type 6 at 0.75, B still fills the last
// quarter, yet on an overlay track A now slides off it instead of B sliding in. No transition, or
// a type with no drawing here, leaves the destination as it was.
void Transition::Mix(Clip* clip, Dib* destination, Dib* pictureA, Dib* pictureB, double progress) {
    if (!clip || !destination)
        return;
    if (m_nType == typeFade) {
        Fade(clip, destination, pictureA, pictureB, progress);
        return;
    }
    Dib* first = pictureA;
    Dib* second = pictureB;
    int effect = m_nType;
    if (clip->GetFlag16()) {
        first = pictureB;
        second = pictureA;
        progress = 1.0 - progress;
        effect = GetReverseType();
    }
    const bool mainTrack = clip->GetTrack() == 0;
    if (effect == typeNoTransition)
        return;
    if (effect == typeDissolve)
        Dissolve(destination, first, second, progress);
    else if (effect == typePatternWipe)
        AlphaWipe(destination, first, second, progress, clip);
    else if (effect >= 4 && effect <= 7)
        Slide(effect, mainTrack, destination, first, second, progress);
    else if (effect >= 8 && effect <= 11)
        CornerSlide(effect, mainTrack, destination, first, second, progress);
    else if (effect >= 12 && effect <= 15)
        Push(effect, destination, first, second, progress);
    else if (effect >= 16 && effect <= 19)
        EdgeWipe(effect, destination, first, second, progress);
    else
        LogMessage("Transition::Mix:: unknown effect\n");
}
