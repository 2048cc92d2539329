/*
 * Places a section of an asset on a track and answers questions about its times, neighbours, sound
 * and pictures. Start and duration are movie times, while the trim start is a time in the asset's
 * source. Assets are held by counted reference and may be shared between clips, so a change meant
 * for one clip needs a clone, as in Join. The links to the previous and next clip feed the
 * transition queries, which in turn limit the visible part of a clip. Thumbnail, waveform, media
 * file and transition picture are made on demand and dropped when what they were made from
 * changes.
 */
#include "model/Clip.h"

#include "audio/CdAsset.h"
#include "audio/VolumeList.h"
#include "audio/WaveAsset.h"
#include "audio/WaveformData.h"
#include "capture/Scene.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "content/SonicAsset.h"
#include "content/Transition.h"
#include "content/VmraCodec.h"
#include "content/MediaFile.h"
#include "model/Asset.h"
#include "model/Dib.h"
#include "model/DibScale.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(Clip, RefObject, VERSIONABLE_SCHEMA | 1)

namespace {
constexpr int kSonicFrameSeconds = 1;

Asset* ReadAsset(CArchive& ar) {
    CObject* object = ar.ReadObject(RUNTIME_CLASS(RefObject));
    Asset* asset = dynamic_cast<Asset*>(object);
    if (object && !asset) {
        // An object of the wrong class is held here so that the exception's unwinding releases it.
        // A stored null passes the test and is returned as null.
        RefPtr<RefObject> drop(static_cast<RefObject*>(object));
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    }
    return asset;
}
}  // namespace

Clip::Clip()
    : m_start(0),
      m_duration(0),
      m_trimStart(0),
      m_piconOffset(0),
      m_dwFlags(0),
      m_nTrack(0),
      m_nIndex(-1),
      m_nSourceIndex(0),
      m_pPartner(NULL),
      m_pWaveform(NULL),
      m_pPrev(NULL),
      m_pNext(NULL),
      m_llStreamStart(0),
      m_llStreamLength(0),
      m_llStreamSourceStart(0),
      m_transitionPictureTime(0) {}

// The new clip covers the asset's whole section; without an asset its duration and trim start stay
// 0.
Clip::Clip(RefPtr<Asset> asset, Timecode start, int track) : Clip() {
    m_asset = asset;
    m_start = start;
    m_nTrack = track;
    if (asset) {
        m_duration = asset->GetDuration();
        m_trimStart = asset->GetClipStart();
    }
}

// The copy shares the asset but belongs to no list yet, so links and partner are null. Waveform,
// thumbnail and open media file are not carried over and are made again when asked for.
Clip::Clip(const Clip& other)
    : RefObject(),
      m_asset(other.m_asset),
      m_start(other.m_start),
      m_duration(other.m_duration),
      m_trimStart(other.m_trimStart),
      m_piconOffset(other.m_piconOffset),
      m_dwFlags(other.m_dwFlags),
      m_nTrack(other.m_nTrack),
      m_comment(other.m_comment),
      m_nIndex(other.m_nIndex),
      m_nSourceIndex(other.m_nSourceIndex),
      m_pPartner(NULL),
      m_pWaveform(NULL),
      m_pPrev(NULL),
      m_pNext(NULL),
      m_llStreamStart(other.m_llStreamStart),
      m_llStreamLength(other.m_llStreamLength),
      m_llStreamSourceStart(other.m_llStreamSourceStart),
      m_mediaFileName(other.m_mediaFileName),
      m_transitionPicture(other.m_transitionPicture),
      m_transitionPictureSource(other.m_transitionPictureSource),
      m_transitionPictureTime(other.m_transitionPictureTime) {
    // SetDuration and Join change the volume list in place, so sharing it would let an edit of one
    // clip alter the other.
    if (other.m_volume)
        m_volume = other.m_volume->Clone();
}

Clip::~Clip() {
    delete m_pWaveform;
    m_pWaveform = NULL;
}

Clip* Clip::Clone() const { return new Clip(*this); }

// A flag word comes first and says which fields follow. Both halves must handle the fields in the
// same order, since nothing else marks them in the archive.
void Clip::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        UINT schema = ar.GetObjectSchema();
        // Reading the schema clears it; the next clip of the same archive asks again.
        ar.SetObjectSchema(schema);
        // The thumbnail is stored only under kPiconSchema. Its flag is set just for this write and
        // cleared again after it.
        if (schema == kPiconSchema && m_picon && m_picon->GetBits())
            m_dwFlags |= flagPicon;
        if (m_asset)
            m_dwFlags |= flagAsset;
        // A clip marked inserted or changed is written with the field bits it already carries; for
        // others they are worked out from the present values.
        if (!(m_dwFlags & (flagInserted | flagChanged))) {
            DWORD bits = 0;
            // For example, a clip at 50 with duration 120, whose asset lasts 300 and has the same
            // trim start, sets the start and duration bits but not the trim bit.
            if (m_start != 0)
                bits |= flagStart;
            // With an asset only what differs from it is stored; loading takes the rest from it.
            if (m_asset ? m_duration != m_asset->GetDuration() : m_duration != 0)
                bits |= flagDuration;
            if (m_asset ? m_trimStart != m_asset->GetClipStart() : m_trimStart != 0)
                bits |= flagTrimStart;
            if (m_piconOffset != 0)
                bits |= flagPiconOffset;
            if (m_nTrack != 0)
                bits |= flagTrack;
            if (m_volume)
                bits |= flagVolume;
            if (!m_comment.IsEmpty())
                bits |= flagComment;
            const DWORD recomputed =
                flagStart | flagDuration | flagTrimStart | flagPiconOffset | flagTrack | flagVolume | flagComment;
            // Field bits left from an earlier load are cleared before the new ones go in, while
            // the other flags survive.
            m_dwFlags = (m_dwFlags & ~recomputed) | bits;
        }
        ar << m_dwFlags;
        if (m_dwFlags & flagAsset)
            ar.WriteObject(m_asset);
        if (m_dwFlags & flagStart)
            ar << m_start;
        if (m_dwFlags & flagDuration)
            ar << m_duration;
        if (m_dwFlags & flagTrimStart)
            ar << m_trimStart;
        if (m_dwFlags & flagPiconOffset)
            ar << m_piconOffset;
        if (m_dwFlags & flagTrack)
            ar << static_cast<LONG>(m_nTrack);
        if (m_dwFlags & flagsRecord)
            ar << static_cast<LONG>(m_nIndex);
        if (m_dwFlags & flagVolume)
            ar.WriteObject(m_volume);
        if (m_dwFlags & flagComment)
            ar << m_comment;
        if (m_dwFlags & flagPicon) {
            m_picon->Serialize(ar);
            m_dwFlags &= ~flagPicon;
        }
        return;
    }

    // A clip read over may have sat in a list at another place.
    Moved();
    DWORD flags = 0;
    ar >> flags;
    m_dwFlags = flags;
    // The asset must be read before the times, because a duration or trim start whose bit is clear
    // is taken from it.
    m_asset = (flags & flagAsset) ? ReadAsset(ar) : NULL;
    m_start = 0;
    if (flags & flagStart)
        ar >> m_start;
    if (flags & flagDuration)
        ar >> m_duration;
    else
        m_duration = m_asset ? m_asset->GetDuration() : Timecode(0);
    if (flags & flagTrimStart)
        ar >> m_trimStart;
    else
        m_trimStart = m_asset ? m_asset->GetClipStart() : Timecode(0);
    m_piconOffset = 0;
    if (flags & flagPiconOffset)
        ar >> m_piconOffset;
    LONG value = 0;
    m_nTrack = 0;
    if (flags & flagTrack) {
        ar >> value;
        m_nTrack = value;
    }
    // A clip stored without an index gets 0 here, not the -1 of a newly made clip.
    m_nIndex = 0;
    if (flags & flagsRecord) {
        ar >> value;
        m_nIndex = value;
    }
    if (flags & flagVolume) {
        CObject* object = ar.ReadObject(RUNTIME_CLASS(VolumeList));
        // When no volume list was stored but the clip being read over has one, that list is kept
        // and fitted to the new duration.
        m_volume = static_cast<VolumeList*>(object);
    } else if (m_volume) {
        m_volume->SetDuration(m_duration, false);
    }
    m_comment.Empty();
    if (flags & flagComment)
        ar >> m_comment;
    m_picon = NULL;
    if (flags & flagPicon) {
        // The picture is read into a local first, so a read that throws leaves m_picon null rather
        // than half filled.
        RefPtr<Dib> picon(new Dib);
        picon->Serialize(ar);
        m_picon = picon;
        // If the flag stayed set, a later save under another schema would try to write a
        // thumbnail.
        m_dwFlags &= ~flagPicon;
    }
}

// ---- asset -----------------------------------------------------------------------------------

int Clip::GetAssetType() const { return m_asset ? m_asset->GetType() : 0; }
// This and the casts below answer null for another kind of asset or for none, so the caller can
// test the pointer instead of the type code.
Transition* Clip::GetTransition() const { return dynamic_cast<Transition*>(m_asset.Get()); }
Scene* Clip::GetScene() const { return dynamic_cast<Scene*>(m_asset.Get()); }
GraphicAsset* Clip::GetGraphicAsset() const { return dynamic_cast<GraphicAsset*>(m_asset.Get()); }
CdAsset* Clip::GetCdAsset() const { return dynamic_cast<CdAsset*>(m_asset.Get()); }
WaveAsset* Clip::GetWaveAsset() const { return dynamic_cast<WaveAsset*>(m_asset.Get()); }
MidiAsset* Clip::GetMidiAsset() const { return dynamic_cast<MidiAsset*>(m_asset.Get()); }
SonicAsset* Clip::GetSonicAsset() const { return dynamic_cast<SonicAsset*>(m_asset.Get()); }

// ---- times -----------------------------------------------------------------------------------

void Clip::SetDuration(Timecode duration, BOOL fromStart) {
    if (m_duration != duration)
        Moved();
    m_duration = duration;
    // The second argument tells the volume list which end moved: SetStartKeepEnd passes TRUE,
    // SetEnd and Join pass FALSE.
    if (m_volume)
        m_volume->SetDuration(duration, fromStart != FALSE);
}

void Clip::SetEnd(Timecode end) { SetDuration(end - m_start, FALSE); }

void Clip::SetStartKeepEnd(Timecode start) {
    // The end must be taken before the start moves. A clip from 100 to 150 whose start goes to 120
    // keeps its end at 150 and gets duration 30.
    Timecode end = GetEnd();
    SetStart(start);
    SetDuration(end - start, TRUE);
}

void Clip::SetTrimStart(Timecode trim) {
    if (trim == m_trimStart)
        return;
    // Without flagChanged, the call is silently ignored for a clip that has no asset or whose
    // asset has no length.
    if (!(m_dwFlags & flagChanged) && (!m_asset || m_asset->GetDuration() == 0))
        return;
    m_trimStart = trim;
    // The offset counts from the trim start, so the old one would point at a different picture.
    m_piconOffset = 0;
    FreePicon();
}

void Clip::SetPiconOffset(Timecode offset) {
    if (offset == m_piconOffset)
        return;
    m_piconOffset = offset;
    FreePicon();
}

Timecode Clip::GetSourceStart() const { return m_asset ? m_asset->GetClipStart() : Timecode(0); }
// This writes into the asset itself, so every clip that shares the asset sees the new start.
// SetSourceDuration and SetSourceEnd work the same way.
void Clip::SetSourceStart(Timecode start) {
    if (m_asset)
        m_asset->SetClipStart(start);
}
Timecode Clip::GetSourceDuration() const { return m_asset ? m_asset->GetDuration() : Timecode(0); }
void Clip::SetSourceDuration(Timecode duration) {
    if (m_asset)
        m_asset->SetDuration(duration);
}
Timecode Clip::GetSourceEnd() const { return GetSourceStart() + GetSourceDuration(); }
void Clip::SetSourceEnd(Timecode end) { SetSourceDuration(end - GetSourceStart()); }

// The earliest start the clip can have before its source runs out. With start 100, trim start 30
// and source start 10, there are 20 unused before the clip, so the answer is 80. Without a source
// length it is 0.
Timecode Clip::GetMinStart() const {
    if (m_asset && m_asset->GetDuration() != 0)
        return m_start - (m_trimStart - GetSourceStart());
    return 0;
}

// The latest end the source allows. A clip from 100 to 150 with trim start 30 uses its source up
// to 80; if the source ends at 210, 130 are left and the answer is 280. typeSonic gets a fixed
// ceiling whatever its asset's duration, and a clip without a source length gets a lower one.
Timecode Clip::GetMaxEnd() const {
    if (GetAssetType() == Asset::typeSonic)
        return Timecode(99, 0, 0, 0);
    if (m_asset && m_asset->GetDuration() != 0)
        return GetEnd() + (GetSourceEnd() - (m_trimStart + m_duration));
    return Timecode(1, 0, 0, 0);
}

Timecode Clip::GetFirstFrameTime() const {
    return m_start + (GetAssetType() == Asset::typeSonic ? Timecode(kSonicFrameSeconds, 0) : Timecode(1));
}

Timecode Clip::GetLastFrameTime() const {
    return GetEnd() - (GetAssetType() == Asset::typeSonic ? Timecode(kSonicFrameSeconds, 0) : Timecode(1));
}

// ---- place in a list -------------------------------------------------------------------------

Clip* Clip::GetPrev() const { return m_pPrev && m_pPrev->m_nTrack == m_nTrack ? m_pPrev : NULL; }
// A linked clip on another track counts as no neighbour, so the transition tests below never reach
// across tracks.
Clip* Clip::GetNext() const { return m_pNext && m_pNext->m_nTrack == m_nTrack ? m_pNext : NULL; }

// ---- texts and files -------------------------------------------------------------------------

CString Clip::GetTitle() const {
    // The comment wins over the asset's name. That is how a clip with a working copy still shows
    // the base name of the user's file, which CopyWorkingFiles stored there.
    if (!m_comment.IsEmpty() || !m_asset)
        return m_comment;
    return m_asset->GetDisplayName(const_cast<Clip*>(this));
}

CString Clip::GetDescription() const {
    CString text;
    CString format = LoadResString(50739);
    // The resource string must take two strings, the title first and then the duration. If it is
    // missing, the description is empty.
    if (!format.IsEmpty())
        text.Format(format, static_cast<LPCTSTR>(GetTitle()), static_cast<LPCTSTR>(m_duration.FormatCompact()));
    return text;
}

CString Clip::GetInfoText() const { return m_asset ? m_asset->GetInfoText(const_cast<Clip*>(this)) : CString(); }

CString Clip::GetFileName() const { return m_asset ? m_asset->GetFileName() : CString(); }

// The name is set in the asset, which other clips may share, but only this clip's thumbnail and
// waveform are dropped.
void Clip::SetFileName(const CString& name) {
    if (m_asset)
        m_asset->SetFileName(name);
    FreePicon();
    delete m_pWaveform;
    m_pWaveform = NULL;
}

void Clip::SetMediaFileName(const CString& name) {
    std::lock_guard<std::recursive_mutex> sharing(MediaFile::SharingLock());
    // Setting the same name again keeps the file that is already open. The lock is the one
    // GetMediaSource holds while it reads the name and opens the file.
    if (name != m_mediaFileName)
        m_mediaFile = NULL;
    m_mediaFileName = name;
}

CString Clip::GetDisplayFileName() const { return m_mediaFileName.IsEmpty() ? GetFileName() : m_mediaFileName; }

MediaFile* Clip::GetMediaSource(int kind) {
    if (!m_asset)
        return NULL;
    // Only kind 1 considers the clip's own media file; other kinds get the asset's media. Without
    // an asset the answer is null even if a media file name is set.
    if (kind != 1)
        return m_asset->GetMedia();
    std::lock_guard<std::recursive_mutex> sharing(MediaFile::SharingLock());
    return m_mediaFileName.IsEmpty() ? m_asset->GetDefaultMedia() : GetOwnMediaFile();
}

MediaFile* Clip::GetOwnMediaFile() {
    // Opened on first use and kept; a file that no longer reopens is dropped.
    if (m_mediaFile && m_mediaFile->Reopen())
        return m_mediaFile;
    // A file that would not reopen gets one fresh attempt here. A failure is not remembered, so
    // the next call tries again. This method takes no lock itself; GetMediaSource calls it with
    // the sharing lock held.
    m_mediaFile = m_mediaFileName.IsEmpty() ? NULL : MediaFile::OpenShared(m_mediaFileName, 1, 0);
    return m_mediaFile;
}

Timecode Clip::GetTapePosition() const {
    Scene* scene = GetScene();
    SourceTape* tape = scene ? scene->GetSourceTape() : NULL;
    if (!tape)
        return m_trimStart;
    return tape->PositionToTapeData(tape->GetStart() + m_trimStart);
}

// ---- sound -----------------------------------------------------------------------------------

BOOL Clip::HasAudio() const { return m_asset && m_asset->HasAudio(); }
BOOL Clip::HasWaveformData() const { return m_asset && m_asset->HasWaveformData(); }

// The clip owns the waveform and deletes it in SetFileName and the destructor, so the returned
// pointer must not be kept beyond either.
WaveformData* Clip::GetWaveform() {
    if (!m_pWaveform)
        m_pWaveform = new WaveformData;
    return m_pWaveform;
}

void Clip::DumpWaveform() { GetWaveform()->Dump(); }

void Clip::SetVolumeList(VolumeList* volume) { m_volume = volume; }

// ---- order and transitions -------------------------------------------------------------------

int Clip::Compare(const Clip& other) const {
    if (m_nTrack != other.m_nTrack)
        return m_nTrack < other.m_nTrack ? -1 : 1;
    if (m_start != other.m_start)
        return m_start < other.m_start ? -1 : 1;
    // At the same track and start, a transition (1) sorts before a scene (2) or a graphic (3), and
    // a clip without an asset (0) before the transition. A scene and a graphic compare as equal,
    // since neither is a transition.
    int mine = GetAssetType(), theirs = other.GetAssetType();
    if ((mine == Asset::typeTransition || theirs == Asset::typeTransition) && mine != theirs)
        return mine < theirs ? -1 : 1;
    return 0;
}

// Tells whether the other clip goes on in the same source where this scene stops: with trim start
// 30 and duration 50, the other must have trim start 80. Their places on the timeline are not
// compared.
BOOL Clip::Continues(const Clip& other) const {
    return other.m_nTrack == m_nTrack && other.GetFileName() == GetFileName() &&
           GetAssetType() == Asset::typeScene && other.m_trimStart == m_trimStart + m_duration;
}

void Clip::Join(Clip& other) {
    // This must happen before SetDuration below: a new list has to cover just this clip's old
    // length, so that the other's volumes are appended behind it.
    if (!m_volume && other.m_volume)
        m_volume = new VolumeList(m_duration);
    if (other.m_volume)
        m_volume->Append(*other.m_volume);
    Timecode oldSource = GetSourceDuration();
    SetDuration(m_duration + other.m_duration, FALSE);
    if (m_asset) {
        // The asset is cloned before it is lengthened, so other clips that share it keep their
        // source length. A source of 50 joined with a clip of 30 becomes 80.
        RefPtr<Asset> longer(m_asset->Clone());
        longer->SetDuration(oldSource + other.m_duration);
        m_asset = longer;
    }
}

Clip* Clip::GetInTransition() const {
    if (GetAssetType() == Asset::typeTransition)
        return NULL;
    Clip* p = GetPrev();
    if (!p || p->GetAssetType() != Asset::typeTransition || p->GetEnd() < m_start)
        return NULL;
    // A transition that only touches this clip belongs to it when an earlier clip leaves a gap
    // before the transition. For a transition from 80 to 100 and this clip from 100, an earlier
    // clip ending at 70 qualifies; one ending at 80 does not, nor does having no earlier clip.
    if (p->GetEnd() == m_start) {
        Clip* before = p->GetPrev();
        if (!(before && before->GetEnd() < p->m_start))
            return NULL;
    }
    return p;
}

Clip* Clip::GetOutTransition() const {
    if (GetAssetType() == Asset::typeTransition)
        return NULL;
    Clip* n = GetNext();
    if (!n || n->GetAssetType() != Asset::typeTransition || n->m_start > GetEnd())
        return NULL;
    // The mirror case: this clip ends at 100 and the transition runs from 100 to 120. It belongs
    // here if the following clip starts at 130, but not if that clip starts at 120 or there is
    // none.
    if (n->m_start == GetEnd()) {
        Clip* after = n->GetNext();
        if (!(after && after->m_start > n->GetEnd()))
            return NULL;
    }
    return n;
}

Timecode Clip::GetStartAfterTransition() const {
    // With the clip starting at 100 and its incoming transition ending at 110, the answer is 110.
    // A transition that merely touches the clip leaves its own start.
    Clip* in = GetInTransition();
    return in && in->GetEnd() > m_start ? in->GetEnd() : m_start;
}

Timecode Clip::GetEndBeforeTransition() const {
    Clip* out = GetOutTransition();
    return out && out->m_start < GetEnd() ? out->m_start : GetEnd();
}

BOOL Clip::IsTransitionBetweenScenes() const {
    Transition* transition = GetTransition();
    if (!transition || transition->IsFade())
        return FALSE;
    Settings* settings = GetSettings();
    // With the tape constraints switched off this is FALSE for every transition, so
    // MakeTransitionPicture then makes no picture either.
    if (!settings || !settings->GetMakeTapeConstraints() || IsFreeStanding())
        return FALSE;
    Clip* p = GetPrev();
    Clip* n = GetNext();
    return p && n && p->GetAssetType() == Asset::typeScene && n->GetAssetType() == Asset::typeScene;
}

Dib* Clip::MakeTransitionPicture(int width, int height) {
    // A transition that no longer joins two scenes drops its cached picture. Past this test the
    // previous clip is known to exist.
    if (!IsTransitionBetweenScenes()) {
        m_transitionPictureSource.Empty();
        m_transitionPictureTime = 0;
        m_transitionPicture = NULL;
        return NULL;
    }
    Clip* prev = GetPrev();
    // The source time one sample before the previous clip's end. With trim start 30, duration 50
    // and a sample of 6 it is 74, and CreatePicon below gets 44, the offset from the trim start.
    Timecode time = prev->m_trimStart + prev->m_duration - Timecode::GetFramesPerSample();
    CString source = prev->GetFileName();
    // The cached picture is reused only if source file, time and size all match, so trimming the
    // previous clip or asking for another size makes a new one.
    if (m_transitionPicture && m_transitionPictureSource == source && m_transitionPictureTime == time &&
        m_transitionPicture->Width() == width && m_transitionPicture->Height() == height)
        return m_transitionPicture;
    m_transitionPictureSource = source;
    m_transitionPictureTime = time;
    RefPtr<Dib> picture(new Dib(width, height, 24));
    if (prev->m_asset)
        prev->m_asset->CreatePicon(*picture, prev, time - prev->m_trimStart);
    m_transitionPicture = picture;
    return m_transitionPicture;
}

// ---- playback --------------------------------------------------------------------------------

void Clip::SetStreamTimes(int k1, int k2) {
    m_llStreamStart = m_start.ToReferenceTime(k1);
    m_llStreamLength = m_duration.ToReferenceTime(k2);
    // A clip with its own media file name plays from 0; the trim start applies only when the
    // asset's source is played.
    m_llStreamSourceStart = (m_mediaFileName.IsEmpty() ? m_trimStart : Timecode(0)).ToReferenceTime(k1);
    // A stream that starts later than its file's first moment plays from its own first sample.
    MediaFile* media = m_asset ? m_asset->GetMedia() : NULL;
    if (media) {
        const int offset = media->GetStreamStart();
        const double rate = media->GetRate();
        // Offset divided by rate gives seconds, and the factor turns them into units of 100
        // nanoseconds: offset 15 at rate 30 is half a second, or 5000000. The test of the rate
        // prevents a division by zero.
        if (offset > 0 && rate > 0)
            m_llStreamSourceStart += static_cast<LONGLONG>(offset / rate * 10000000.0);
    }
}

// ---- picon -----------------------------------------------------------------------------------

BOOL Clip::HasPicon(const RECT* rect) const {
    // A Dib object alone is not enough, because FreePicon empties the picture but keeps the
    // object.
    if (!m_picon || !m_picon->GetHeader() || !m_picon->GetBits())
        return FALSE;
    // Without a rectangle any loaded picture will do. With one, only the width is compared, and a
    // picture for which GetAnyWidth holds fits every width.
    return !rect || m_picon->GetAnyWidth() || m_picon->Width() >= rect->right - rect->left;
}

BOOL Clip::EnsurePicon(const RECT& rect) {
    if (HasPicon(&rect))
        return TRUE;
    if (!m_picon)
        m_picon = new Dib;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (!m_picon->Create(width, height, 24))
        return FALSE;
    // A failed picture still ends in TRUE with a black thumbnail; FALSE means that no bitmap could
    // be made. HasPicon accepts the black one, so the asset is not asked again until the thumbnail
    // is freed or a wider one is needed.
    if (!m_asset || !m_asset->CreatePicon(*m_picon, this, m_piconOffset)) {
        // A picture that failed to load leaves the picon freed: the black one is made anew.
        if (!m_picon->GetBits() && !m_picon->Create(width, height, 24))
            return FALSE;
        m_picon->Set(0);
    }
    return TRUE;
}

// Replaces any thumbnail already there with the given picture, scaled to the rectangle.
// EnsurePicon then keeps it as long as it is wide enough.
BOOL Clip::SetPicon(const RECT& rect, Dib& picture) {
    if (!m_picon)
        m_picon = new Dib;
    if (!m_picon->Create(rect.right - rect.left, rect.bottom - rect.top, 24))
        return FALSE;
    DWORD format = picture.Compression();
    if (format == Dib::FormatVmra || format == Dib::FormatYvu9 || format == Dib::FormatNbxl) {
        // The box's formats are decoded to 24 bits first; a frame the codec cannot decode leaves
        // the thumbnail black.
        Dib decoded(picture.Width(), picture.Height(), 24);
        decoded.Set(0);
        ZandorApp* app = GetApp();
        VmraCodec* codec = app ? app->GetVmraCodec() : NULL;
        if (codec && decoded.GetBits() && picture.GetBits())
            codec->Decompress(picture.GetHeader(), picture.GetBits(), decoded.GetHeader(), decoded.GetBits());
        DibScale(m_picon, &decoded, 0);
        return TRUE;
    }
    DibScale(m_picon, &picture, 0);
    return TRUE;
}

void Clip::FreePicon() {
    // The emptied object stays in place, and EnsurePicon or SetPicon fills it again.
    if (m_picon)
        m_picon->Free();
}
