// One placement of an asset in a clip list: which asset, where it starts in the movie, how long
// it runs, from which point of the asset's media it plays (the trim start), on which track, and a
// flag word for selection, layout marks and, in stored records, which fields are present. Undo
// records of clip-list edits are clips too, marked removed, inserted or changed.
#pragma once
#include <afx.h>

#include <atomic>

#include "model/RefObject.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

#include "model/Asset.h"
class Transition;
class Scene;
class GraphicAsset;
class CdAsset;
class WaveAsset;
class MidiAsset;
class SonicAsset;
class VolumeList;
class WaveformData;
class MediaFile;
#include "model/Dib.h"

class Clip : public RefObject {
    DECLARE_SERIAL(Clip)
public:
    enum : DWORD {
        flagSelected = 0x1,
        flagHighlighted = 0x2,
        flagFreeStanding = 0x4,
        flagPicon = 0x8,  // stored: a picon body follows
        flagAsset = 0x10,
        flagStart = 0x20,
        flagDuration = 0x40,
        flagTrimStart = 0x80,
        flagTrack = 0x100,
        flagRemoved = 0x200,   // undo record of a removed clip
        flagInserted = 0x400,  // undo record of an inserted clip
        flagChanged = 0x800,   // undo record of a changed clip
        flagAlternateStream = 0x1000,
        flagVolume = 0x2000,
        flagFiller = 0x4000,
        flagComment = 0x8000,
        flag16 = 0x10000,  // transition with no clip under its end
        flagReversed = 0x20000,
        flag18 = 0x40000,  // half-overlap transition with no clip under its start
        flag19 = 0x80000,  // half-overlap transition with no clip under its end
        flag20 = 0x100000,  // start edited by the user
        flag21 = 0x200000,  // end edited by the user
        flagPiconOffset = 0x400000,
        flagsRecord = flagRemoved | flagInserted | flagChanged
    };
    // Archives with this object schema carry picons.
    static constexpr UINT kPiconSchema = 0x103054;

    Clip();
    Clip(RefPtr<Asset> asset, Timecode start, int track);
    Clip(const Clip& other);
    ~Clip() override;

    Clip* Clone() const override;
    void Serialize(CArchive& ar) override;

    // ---- asset
    Asset* GetAsset() const { return m_asset; }
    void SetAsset(Asset* asset) { m_asset = asset; }
    int GetAssetType() const;
    Transition* GetTransition() const;
    Scene* GetScene() const;
    GraphicAsset* GetGraphicAsset() const;
    CdAsset* GetCdAsset() const;
    WaveAsset* GetWaveAsset() const;
    MidiAsset* GetMidiAsset() const;
    SonicAsset* GetSonicAsset() const;

    // ---- times
    Timecode GetStart() const { return m_start; }
    void SetStart(Timecode start) {
        if (m_start != start)
            Moved();
        m_start = start;
    }
    Timecode GetDuration() const { return m_duration; }
    Timecode GetEnd() const { return m_start + m_duration; }
    // The envelope follows: cut or stretched at its start (fromStart) or at its end.
    void SetDuration(Timecode duration, BOOL fromStart = FALSE);
    void SetEnd(Timecode end);
    void SetStartKeepEnd(Timecode start);
    Timecode GetTrimStart() const { return m_trimStart; }
    // Ignored on a clip without an asset of known length, unless it is a changed record.
    void SetTrimStart(Timecode trim);
    Timecode GetPiconOffset() const { return m_piconOffset; }
    void SetPiconOffset(Timecode offset);
    Timecode GetSourceStart() const;
    void SetSourceStart(Timecode start);
    Timecode GetSourceDuration() const;
    void SetSourceDuration(Timecode duration);
    Timecode GetSourceEnd() const;
    void SetSourceEnd(Timecode end);
    Timecode GetMinStart() const;
    Timecode GetMaxEnd() const;
    Timecode GetFirstFrameTime() const;
    Timecode GetLastFrameTime() const;

    // ---- flags
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD flags) { m_dwFlags = flags; }
    BOOL TestFlag(DWORD flag) const { return (m_dwFlags & flag) != 0; }
    void SetFlag(DWORD flag, BOOL on) { m_dwFlags = on ? (m_dwFlags | flag) : (m_dwFlags & ~flag); }
    BOOL IsSelected() const { return TestFlag(flagSelected); }
    void SetSelected(BOOL on) { SetFlag(flagSelected, on); }
    BOOL IsHighlighted() const { return TestFlag(flagHighlighted); }
    void SetHighlighted(BOOL on) { SetFlag(flagHighlighted, on); }
    BOOL IsFreeStanding() const { return TestFlag(flagFreeStanding); }
    void SetFreeStanding(BOOL on) { SetFlag(flagFreeStanding, on); }
    BOOL IsAlternateStream() const { return TestFlag(flagAlternateStream); }
    void SetAlternateStream(BOOL on) { SetFlag(flagAlternateStream, on); }
    BOOL IsFiller() const { return TestFlag(flagFiller); }
    void SetFiller(BOOL on) { SetFlag(flagFiller, on); }
    BOOL GetFlag16() const { return TestFlag(flag16); }
    void SetFlag16(BOOL on) { SetFlag(flag16, on); }
    BOOL IsReversed() const { return TestFlag(flagReversed); }
    void SetReversed(BOOL on) { SetFlag(flagReversed, on); }
    BOOL GetFlag18() const { return TestFlag(flag18); }
    void SetFlag18(BOOL on) { SetFlag(flag18, on); }
    BOOL GetFlag19() const { return TestFlag(flag19); }
    void SetFlag19(BOOL on) { SetFlag(flag19, on); }
    BOOL GetFlag20() const { return TestFlag(flag20); }
    void SetFlag20(BOOL on) { SetFlag(flag20, on); }
    BOOL GetFlag21() const { return TestFlag(flag21); }
    void SetFlag21(BOOL on) { SetFlag(flag21, on); }

    // ---- place in a list
    int GetTrack() const { return m_nTrack; }
    void SetTrack(int track) {
        if (m_nTrack != track)
            Moved();
        m_nTrack = track;
    }
    // Counts the changes of any clip's start, length or track, so that what keeps clips by their
    // place in time (a clip list's track index) knows when it went stale.
    static unsigned GetPlacementCount() { return s_placements.load(std::memory_order_relaxed); }
    int GetIndex() const { return m_nIndex; }
    void SetIndex(int index) { m_nIndex = index; }
    int GetSourceIndex() const { return m_nSourceIndex; }
    void SetSourceIndex(int index) { m_nSourceIndex = index; }
    Clip* GetPartner() const { return m_pPartner; }
    void SetPartner(Clip* partner) { m_pPartner = partner; }
    // The neighbours in list order when they are on this clip's track, else null.
    Clip* GetPrev() const;
    Clip* GetNext() const;
    // The neighbour links whatever their track; set by the clip list.
    Clip* GetPrevLink() const { return m_pPrev; }
    Clip* GetNextLink() const { return m_pNext; }
    void SetLinks(Clip* prev, Clip* next) {
        m_pPrev = prev;
        m_pNext = next;
    }

    // ---- texts and files
    CString GetComment() const { return m_comment; }
    void SetComment(const CString& comment) { m_comment = comment; }
    CString GetTitle() const;
    CString GetDescription() const;
    CString GetInfoText() const;
    CString GetFileName() const;
    void SetFileName(const CString& name);
    CString GetMediaFileName() const { return m_mediaFileName; }
    void SetMediaFileName(const CString& name);
    CString GetDisplayFileName() const;
    // Sound (kind 1) comes from the clip's own media when it has one, else from the asset's
    // default media; other kinds from the asset's media. Borrowed and shared: a reader off the
    // user interface thread asks for it and uses it while it holds MediaFile::SharingLock().
    MediaFile* GetMediaSource(int kind);
    MediaFile* GetOwnMediaFile();
    Timecode GetTapePosition() const;

    // ---- sound
    BOOL HasAudio() const;
    BOOL HasWaveformData() const;
    WaveformData* GetWaveform();
    void DumpWaveform();
    VolumeList* GetVolumeList() const { return m_volume; }
    void SetVolumeList(VolumeList* volume);

    // ---- order and transitions
    // -1, 0 or 1: by track, then start; at the same place a transition goes first.
    int Compare(const Clip& other) const;
    BOOL Continues(const Clip& other) const;
    void Join(Clip& other);
    Clip* GetInTransition() const;
    Clip* GetOutTransition() const;
    Timecode GetStartAfterTransition() const;
    Timecode GetEndBeforeTransition() const;
    // A transition the box performs on tape between two scenes.
    BOOL IsTransitionBetweenScenes() const;
    Dib* MakeTransitionPicture(int width, int height);

    // ---- playback
    void SetStreamTimes(int k1, int k2);
    LONGLONG GetStreamStart() const { return m_llStreamStart; }
    LONGLONG GetStreamLength() const { return m_llStreamLength; }
    LONGLONG GetStreamSourceStart() const { return m_llStreamSourceStart; }
    LONGLONG GetStreamEnd() const { return m_llStreamStart + m_llStreamLength; }

    // ---- picon
    BOOL HasPicon(const RECT* rect = NULL) const;
    BOOL EnsurePicon(const RECT& rect);
    BOOL SetPicon(const RECT& rect, Dib& picture);
    Dib* GetPicon() const { return m_picon; }
    void FreePicon();

private:
    static void Moved() { s_placements.fetch_add(1, std::memory_order_relaxed); }
    // Clips of other threads' lists (a tape being made, scenes being captured) move too.
    static inline std::atomic<unsigned> s_placements{0};

    RefPtr<Asset> m_asset;
    Timecode m_start;
    Timecode m_duration;
    Timecode m_trimStart;
    Timecode m_piconOffset;
    DWORD m_dwFlags;
    int m_nTrack;
    RefPtr<VolumeList> m_volume;
    CString m_comment;
    int m_nIndex;
    int m_nSourceIndex;
    Clip* m_pPartner;
    RefPtr<Dib> m_picon;
    WaveformData* m_pWaveform;
    Clip* m_pPrev;
    Clip* m_pNext;
    LONGLONG m_llStreamStart;
    LONGLONG m_llStreamLength;
    LONGLONG m_llStreamSourceStart;
    CString m_mediaFileName;
    RefPtr<MediaFile> m_mediaFile;
    RefPtr<Dib> m_transitionPicture;
    CString m_transitionPictureSource;
    Timecode m_transitionPictureTime;

    friend class ClipList;
};
