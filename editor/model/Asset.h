// The media item behind a clip: a scene, a transition, a still graphic or title, a wave file, a
// MIDI file, a CD track or generated music. The base carries the file name, the section of the
// source the item stands for and whether the file is a private working file, and declares what
// the views, the player and the tape maker ask of every kind.
#pragma once
#include <afx.h>

#include "model/RefObject.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

class Clip;
#include "model/Dib.h"
class MediaFile;

class Asset : public RefObject {
    DECLARE_SERIAL(Asset)
public:
    // Type codes; 7 is no kind: filters use it for "any kind but transitions".
    enum {
        typeNone = 0,
        typeTransition = 1,
        typeScene = 2,
        typeGraphic = 3,
        typeWave = 4,
        typeMidi = 5,
        typeCd = 6,
        typeNotTransition = 7,
        typeSonic = 8
    };
    // The working-file word of the stored form: 0 none, this value a working file that is not
    // carried, anything else the length of the carried file.
    static constexpr DWORD kWorkingFileNotCarried = 0x80000000u;

    Asset();
    Asset(const CString& name, Timecode clipStart, Timecode duration);
    Asset(const Asset& other);
    // A working file is handed to the asset manager, except while the application shuts down.
    ~Asset() override;

    void Serialize(CArchive& ar) override;

    Asset* Clone() const override;
    virtual void SetFileName(const CString& name);
    virtual CString GetFileName() const;
    // Draws the clip's thumbnail at the offset into the picon; the base cannot.
    virtual BOOL CreatePicon(Dib& picon, Clip* clip, Timecode offset);
    virtual BOOL HasAudio();
    virtual BOOL HasWaveformData();
    virtual Dib* GetSelectedFrameDib();
    virtual Dib* GetFrameDib();
    // The skin's storyboard cell frame for a picture clip, at the thumbnail size in force: loaded on
    // first use and shared by every asset kind with a picture.
    static Dib* PictureCellFrame(bool selected);
    virtual RefPtr<Dib> GetPicture(int width, int height, double aspect);
    virtual int GetType() const;
    // The kind as the sound code sees it; generated music answers the wave kind.
    virtual int GetKind() const;
    virtual int GetDefaultTrack() const;
    virtual CString GetTypeName(Clip* clip = NULL);
    virtual CString GetDisplayName(Clip* clip = NULL);
    virtual CString GetInfoText(Clip* clip = NULL);
    virtual CString GetTitle();
    virtual BOOL NeedsWorkingFileCopy() const;
    virtual BOOL HasWorkingFile() const;
    // Raises a file exception when a carried working file cannot be read whole, so the save fails
    // rather than storing a damaged copy.
    virtual void StoreWorkingFile(CArchive& ar);
    virtual void LoadWorkingFile(CArchive& ar);
    virtual void SetWorkingFile(const CString& name);
    virtual CString GetWorkingFile() const;
    virtual MediaFile* GetDefaultMedia();
    virtual MediaFile* GetMedia();
    virtual void AfterSave();

    Timecode GetClipStart() const { return m_clipStart; }
    void SetClipStart(Timecode start) { m_clipStart = start; }
    Timecode GetDuration() const { return m_duration; }
    void SetDuration(Timecode duration) { m_duration = duration; }

    // The letters, digits and dot of a stored path's extension; a carried file gets nothing else.
    static CString CleanExtension(const CString& path);

    // While one lives on a thread, records are read there in the form of earlier builds, whose CD
    // and music records held only the fields every asset has (a movie that failed to read is
    // tried in it, to say where it came from).
    class EarlierFormRead {
    public:
        EarlierFormRead();
        ~EarlierFormRead();
        EarlierFormRead(const EarlierFormRead&) = delete;
        EarlierFormRead& operator=(const EarlierFormRead&) = delete;
    };
    static BOOL ReadsEarlierForm();

protected:
    CString m_fileName;
    Timecode m_clipStart;
    Timecode m_duration;
    BOOL m_bWorkingFile;
};

