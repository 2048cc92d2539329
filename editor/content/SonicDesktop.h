// The editor's one front end to the music kit: it makes and starts the kit on first use, answers
// the music tool's lists of styles, songs and versions, generates music files into the asset
// working folder, previews, and looks for music libraries on the CD-ROM drives ("Library
// Enablers" or "Sound Files" at a disc's root). The main view makes it at start-up; it is used
// on the thread that made it, and never generates music on another.
#pragma once
#include <afxwin.h>

#include <memory>

#include "model/Timecode.h"

class SBrivo;
struct SRequestStruct;

class SonicDesktop : public CCmdTarget {
public:
    SonicDesktop();
    ~SonicDesktop() override;

    // The kit, made and started when there is none; null when it cannot start (and from then on,
    // until a library is added).
    SBrivo* Initialize();
    // The names of the styles (empty style and song), of a style's songs (a style), or of a song's
    // versions for the length (both).
    void QueryLibrary(CStringArray& names, Timecode frames, const CString& style, const CString& song);
    // The path of a wave file of the music, or empty when none could be made. A library on a CD is
    // asked for until it is found or the user cancels.
    CString GenerateFile(const CString& style, const CString& song, const CString& version, Timecode frames,
                         const CString& location, const CString& libraryName);
    // Plays the request of the two strings (the music tool's style and version); 1 when it plays.
    BOOL StartPreview(const CString& first, const CString& second, Timecode frames);
    BOOL StopPreview();
    long GetPreviewPosition();
    void SetLibraryMode();
    BOOL DoAbout();
    BOOL DoLibrarian();
    // Looks for a music library CD and registers its libraries once per disc; whether the
    // libraries changed.
    BOOL AddLibraries();
    // The location and name of the library on the CD in a drive; "HardDisk" and an empty name
    // (and 0) when there is none.
    BOOL GetLibraryLocation(CString& location, CString& name);

    static CString GetOwnLibraryName() { return "Kavlo 400"; }
    // Samples at 44100 a second of a frame count: frames x (44100 / frames per second).
    static int FramesToSamples(Timecode frames);
    // Whether the caller runs on the thread that made the front end.
    BOOL IsOwnerThread() const;

    BOOL IsKitFailed() const { return m_bKitFailed; }
    BOOL IsLibraryChanged() const { return m_bLibraryChanged; }
    CString GetCdRoot() const { return m_cdRoot; }

protected:
    // A new request for each call: the selection group and the four values.
    SRequestStruct MakeRequest(const CString& style, const CString& song, const CString& version, Timecode frames,
                               const CString& group) const;
    CString MakeMusicFileName();
    // The root of the first CD-ROM drive whose root has one of the library folders, which is left
    // the current folder; empty (and the index -1) when there is none.
    CString FindCdRoot(int& driveIndex);
    BOOL FindLibraryFiles();
    BOOL SearchDrives(const CString& location, const CString& libraryName);
    // Registers a library with the kit, starting one for the purpose when none runs.
    void AddLibrary(const CString& path);

    BOOL m_bKitFailed;
    std::unique_ptr<SBrivo> m_pKit;
    CString m_selectionGroup;
    CString m_previewStyle;
    CString m_cdRoot;
    CString m_enablersFolder;
    CString m_soundFolder;
    CString m_kitFolder;
    BOOL m_bLibraryChanged;
    CString m_location;
    CString m_libraryName;
    int m_nCdDrive;
    DWORD m_ownerThread;
};

// The application's front end; null when none was made.
SonicDesktop* GetSonicDesktop();

// The library name of a ".sdi" file: on its first line holding "FILE", what follows the second
// tab after "FILE" up to the first colon; empty when the file, the tabs or the colon are missing.
CString GetSdiFileEntry(const CString& path);
