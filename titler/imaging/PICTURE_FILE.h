// PICTURE_FILE: one picture file identified, measured and decoded into a frame buffer. 32-bit
// Targa files (plain or run-length coded) and 8-bit four-sample TIFF files (plain or PackBits) are
// read here; every other picture, and those two kinds when their readers refuse them, is read
// through the imaging library at the target raster's size.
#pragma once
#include <afx.h>

#include <cstdint>

#include "imaging/FBUF.h"
#include "render/RASTER.h"

class CDocument;
class CFile;
class CStringList;
class GLYPH;

// By extension, in lower case: 9 Targa, 10 TIFF, 13 another picture the imaging library reads,
// 14 not a picture.
int GetPictureType(const CString& name);

// The pixels of an open Targa or TIFF file into a frame buffer of the file's size; 1 on success.
// Every size and offset is checked against the file before anything is allocated or read.
int ReadTargaPixels(CFile* file, FBUF* fbuf);
int ReadTiffPixels(CFile* file, FBUF* fbuf);

// The file dialog's filter of pictures and their default extension, from the language library.
CString GetPictureFileFilter();
CString GetPictureDefaultExt();

// The names of the pictures being read, newest first, which guards against a picture whose reading
// leads back to itself.
CStringList& PicturesBeingRead();
// An entry of the picture readers that does nothing: 0.
inline int PictureStub() { return 0; }

class PICTURE_FILE {
public:
    enum Kind { kKind1 = 1, kTarga = 9, kTiff = 10, kImageLibrary = 13, kNotAPicture = 14 };

    PICTURE_FILE();
    explicit PICTURE_FILE(const CString& name);
    virtual ~PICTURE_FILE();

    void SetFileName(const CString& name);
    // Identifies and measures the picture; a refused Targa or TIFF file becomes kind 13.
    void Probe();

    // A new glyph holding one colour pixel array of the picture, or null after the error text was
    // shown. A picture already being read is refused with a glyph exception.
    GLYPH* ReadGlyph(const RASTER& target);
    // The decoded frame buffer (premultiplied, shrunk when much larger than the output raster),
    // or null.
    FBUF* Decode(const RASTER& target);
    // The decoded frame buffer on the target raster, or null.
    FBUF* ReadPixels(const RASTER& target);
    FBUF* ReadKind1Pixels(const RASTER&) { return nullptr; }
    GLYPH* ReadKind1Glyph(const RASTER&) { return nullptr; }

    // The size rules against the current output raster.
    BOOL IsTooLarge() const;
    double GetFitScale() const;
    int GetFittedWidth() const;
    int GetFittedHeight() const;

    // A file error goes to the document's own report; any other failure is printed with the
    // error text.
    void ReportError(CDocument* document, int saving);
    int ClearSize();
    // A device-independent bitmap file's size from its headers; 0 for a compressed, upside-up
    // (negative height) or unknown bitmap.
    int ReadBmpHeader(CFile* file);
    int ReadTargaHeader(CFile* file);
    int ReadTiffHeader(CFile* file);
    // The picture through the imaging library at the target's size into the frame buffer (sized
    // by the picture when empty); 1 on success, else the library's reason (or the copy's failure)
    // as the error text.
    int ReadThroughImageGear(const CString& name, FBUF* fbuf, const RASTER& target);

    CFileException exception;
    CString name;
    int64_t file_size = 0;
    int width = 0;
    int height = 0;
    RASTER raster;
    int kind = kNotAPicture;
    int has_alpha = 0;
    CString error_text;
};
