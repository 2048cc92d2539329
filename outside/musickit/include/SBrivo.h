// The music-generation kit: music libraries described by ".sdi" files, each with styles, songs of
// a style and versions of a song for a length; wave files of music generated for a request, and
// a preview of it through wave out. Every call answers 0 for success.
//
// Libraries come from the kit folder given to Initialize (its own ".sdi" files and those in its
// "Library Enablers" and "Sound Files" folders). AddLibrary registers a library from a disc: an
// enabler naming the disc's volume label is kept in the kit folder, and music of that library is
// made only while a disc of that label is in a CD-ROM drive.
#pragma once
#include <afx.h>
#include <afxcoll.h>

#include <memory>
#include <string>

#define MUSICKIT_API __attribute__((visibility("default")))

// What the caller wants: the selection group, a style, a song of it, a version of the song, the
// length in samples at 44100 a second and a flag the kit keeps for later use.
struct MUSICKIT_API SRequestStruct {
    SRequestStruct();
    CString selectionGroup;
    CString style;
    CString song;
    CString version;
    int duration;
    int flag;
};

// The answer to the last query: the names asked for (their count is the array's size taken as a
// signed 16-bit number) with a value for each, and two texts about the query.
struct MUSICKIT_API SQueryStruct {
    CString title;
    CString detail;
    CStringArray names;
    CDWordArray values;
};

// A sound format other than the kit's own; the kit writes 44100 Hz 16-bit stereo PCM when none
// is given.
class CSoundFormat;

namespace musickit {
class Kit;
}

class MUSICKIT_API SBrivo {
public:
    SBrivo();
    virtual ~SBrivo();

    // Reads the libraries of the kit folder; non-zero when the folder is missing or holds none.
    int Initialize(HWND window, const CString& kitFolder, const CString& dataFolder, const CString& options);
    // 1: the catalogue is read again from the kit folder.
    int SetLibraryMode(int mode);
    // Empty style and song: the styles; a style ("All" for every style): its songs; a style and a
    // song: the versions of the song for the request's length. A request without a style whose
    // song place names a style asks for the versions of the style's current song.
    int QueryLibrary(SRequestStruct& request);
    SQueryStruct* GetReply();
    // The volume label of the disc that must be inserted for the request's library, or null.
    const char* VolumeNeeded(SRequestStruct& request);
    // Writes the music of the request into the wave file.
    int GenerateFile(const CString& path, SRequestStruct& request, CSoundFormat* format);
    int StartPreview(SRequestStruct& request);
    int StopPreview();
    // Non-zero while a preview plays: the sample it has reached, plus one.
    long GetPreviewPosition();
    // Registers the library of a ".sdi" file, remembering the disc it came from.
    int AddLibrary(const CString& path);
    int DoAbout();
    int DoLibrarian();

    SBrivo(const SBrivo&) = delete;
    SBrivo& operator=(const SBrivo&) = delete;

private:
    std::unique_ptr<musickit::Kit> m_kit;
};
