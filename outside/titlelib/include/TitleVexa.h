// TitleVexa.dll, the in-process title library: composes a title with the title designer and
// renders it. The caller keeps the composed title as an opaque block of private data and hands it
// back to render or edit it again.
//
// Two back ends serve the calls. The link starts the title designer program from the program
// folder and talks to it over the shared block of VexaLink.h. The stand-in, used when the program
// folder holds no designer or the setting HKCU "Software\Velmora Systems\Kavlo 400\Title Library"
// "Stand-in" (a DWORD) is not 0 (missing: the designer), composes in a small dialog of its own
// (text and colour) and renders the text through the platform's fonts.
//
// The library owns every pointer it returns; the caller copies what it keeps.
#pragma once
#include <windows.h>

// What the library asks of its caller while Compose runs (on Compose's thread).
class VexaUlCallback {
public:
    virtual ~VexaUlCallback() = default;
    // A packed 32-bit picture (header, then the pixels, opacity in the fourth byte) to show on
    // the TV; 1 when shown.
    virtual int ShowOnTv(BITMAPINFOHEADER* picture) = 0;
    virtual int Grab(void* unused) = 0;
    // The user opened or saved a title file from the designer; 1 when the caller took it.
    virtual int OnOpenFile(const char* path) = 0;
    virtual int OnSaveFile(const char* path) = 0;
    // A file name to suggest when the user saves the title.
    virtual const char* OnGetTitleName() = 0;
    // Why the last OnOpenFile gave 0, for the user to read; "" when the caller does not say.
    virtual const char* OnGetOpenError() { return ""; }
};

class VexaUlState;

class VexaUl {
public:
    VexaUl(const char* applicationName, HWND mainFrame, VexaUlCallback* callback);
    ~VexaUl();
    VexaUl(const VexaUl&) = delete;
    VexaUl& operator=(const VexaUl&) = delete;

    void SetAspectRatio(int x, int y);
    // The title file extension with its dot, and the text that names such files.
    void SetFileExtension(const char* extension, const char* text);
    // The raster of full-size renderings.
    void SetTvSize(int width, int height);
    // The name under which the current title is shown; "" for none.
    void SetFilename(const char* name);
    // Makes the data the current title (null and 0: a new, empty title). 0 when it is refused;
    // GetErrorString says why.
    int SetPrivateData(const void* data, int size);
    // The current title's data: its size (0: none) and the bytes.
    int GetPrivateDataSize();
    const void* GetPrivateData();
    // The current title's text; never null.
    const char* GetTextString();
    // What the last failure was; "" after a cancel.
    const char* GetErrorString();
    // A packed 32-bit picture of the current title at the size (straight alpha in the fourth
    // byte), valid until the next call; null on failure.
    BITMAPINFOHEADER* Render(int width, int height);
    // A packed 24-bit picture shown behind the title while it is composed; null clears it.
    // Non-zero when a picture is kept.
    int SetBackground(BITMAPINFOHEADER* picture);
    // Lets the user compose the current title; blocks until the user is done. Non-zero when a
    // title was composed and is now the current one.
    int Compose();

    // Which back end serves the calls.
    BOOL UsesStandIn() const;

private:
    VexaUlState* m_state;
};
