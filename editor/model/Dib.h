// The editor's picture: a device-independent bitmap (header, colour table, rows) that either owns its
// memory or looks at memory owned elsewhere.
//
// The same source builds three variants, chosen when it is compiled:
//   default             the editor's (a reference-counted model object, traces to the message log);
//   KESTOR98_VARIANT    the hardware library's (no traces, no frame-format codes, its own LineSize and
//                       Copy rules);
//   TITLEVEXA_VARIANT   the title designer's (a plain CObject, its own LineSize, no box formats, no
//                       RLE4 decoders, no scaler).
// Each variant lives in its own inline namespace, so that a program holding two of them (a test) keeps
// them apart while callers still write plain `Dib`.
#pragma once

#include <afxwin.h>

#if !defined(TITLEVEXA_VARIANT)
#include "model/RefObject.h"
#endif

#if defined(KESTOR98_VARIANT)
#define KAVLO_DIB_NS dib_kestor
#elif defined(TITLEVEXA_VARIANT)
#define KAVLO_DIB_NS dib_titler
#else
#define KAVLO_DIB_NS dib_editor
#endif

#ifndef MAKEFOURCC
#define MAKEFOURCC(a, b, c, d)                                                                   \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | \
     ((DWORD)(BYTE)(d) << 24))
#endif

inline namespace KAVLO_DIB_NS {

#if defined(TITLEVEXA_VARIANT)
using DibBase = CObject;
#else
using DibBase = RefObject;
#endif

class Dib : public DibBase {
    DECLARE_SERIAL(Dib)
public:
    // The box's frame formats, held in biCompression.
    static constexpr DWORD FormatVmra = MAKEFOURCC('v', 'm', 'r', 'a');
    static constexpr DWORD FormatNbxl = MAKEFOURCC('n', 'b', 'x', 'l');
    static constexpr DWORD FormatYvu9 = MAKEFOURCC('Y', 'V', 'U', '9');
    static constexpr DWORD VmraImageSize = 12600;
    static constexpr DWORD NbxlImageSize = 6300;
    static constexpr DWORD Yvu9ImageSize = 21600;
    static constexpr int FrameLineSize = 105;

    // Adopts header and bits without owning them; null bits start right after the colour table.
    Dib(BITMAPINFO* header = NULL, void* bits = NULL);
    // Looks at the other picture's memory without owning it.
    explicit Dib(const Dib* other);
    Dib(int width, int height, int bitCount);
    ~Dib() override;

#if !defined(TITLEVEXA_VARIANT)
    Dib* Clone() const override;
#else
    virtual Dib* Clone() const;
#endif

    // ---- memory and loading (virtual in this order) ---------------------------------------------
    virtual BOOL CreateForFormat(DWORD fourcc);
    virtual BOOL SetInfo(const BITMAPINFOHEADER* header);
    virtual BOOL Attach(BITMAPINFO* header, void* bits);
    virtual BOOL Create(int width, int height, int bitCount, BOOL usePaletteIndices = FALSE);
    virtual BOOL LoadResource(LPCTSTR name, BOOL throughSection = FALSE);
    virtual BOOL LoadResource(UINT id, BOOL throughSection = FALSE);
    virtual BOOL LoadFromFile(CFile& file);
    virtual BOOL LoadFromFile(LPCTSTR path);
    virtual BOOL LoadHeader(CFile& file);
    virtual BOOL SkipBitmap(CFile& file);
    virtual BOOL Save(CFile& file);
    virtual BOOL Save(LPCTSTR path);
    virtual BOOL CreateFromBitmap(CBitmap* bitmap, CDC* dc);
    virtual HBITMAP CreateBitmap(CDC* dc);
    virtual void SetColorRamp(int count, COLORREF from, COLORREF to);
    virtual void SetColorCube();
    virtual void Free();
    virtual void TakeOver(Dib& other);

    void Serialize(CArchive& ar) override;
    // Reads the stored record; raises the archive exception (badIndex) for a short or impossible
    // record and the memory exception when the block cannot be had.
    void LoadFromArchive(CArchive& ar);

    // ---- derived values ----------------------------------------------------------------------
    int ColorCount() const;
    int InfoSize() const;
    int LineSize() const;
    int PixelSize() const;
    DWORD ImageSize() const;
    CRect GetRect() const;
    int BitCount() const { return m_pInfo ? m_pInfo->bmiHeader.biBitCount : 0; }
    DWORD Compression() const { return m_pInfo ? m_pInfo->bmiHeader.biCompression : 0; }
    // Whether the picture is a usable 16-bit one; is555 tells 5-5-5 from 5-6-5.
    BOOL Get16BitFormat(BOOL* is555 = NULL) const;

    // ---- plain access ------------------------------------------------------------------------
    BITMAPINFO* GetInfo() const { return m_pInfo; }
    BITMAPINFOHEADER* GetHeader() const { return m_pInfo ? &m_pInfo->bmiHeader : NULL; }
    RGBQUAD* GetColors() const;
    BYTE* GetBits() const { return static_cast<BYTE*>(m_pBits); }
    int Width() const { return m_pInfo ? m_pInfo->bmiHeader.biWidth : 0; }
    // |biHeight|
    int Height() const;
    BOOL IsTopDown() const { return m_pInfo && m_pInfo->bmiHeader.biHeight < 0; }
    BOOL IsEmpty() const { return m_pInfo == NULL; }
    UINT GetColorUse() const { return m_nColorUse; }
    void SetColorUse(UINT use) { m_nColorUse = use; }
    BOOL IsAdditive() const { return m_bAdditive; }
    void SetAdditive(BOOL additive) { m_bAdditive = additive; }
    BOOL GetAnyWidth() const { return m_bAnyWidth; }
    void SetAnyWidth(BOOL anyWidth) { m_bAnyWidth = anyWidth; }
    BOOL OwnsHeader() const { return m_bOwnsHeader; }
    BOOL OwnsBits() const { return m_bOwnsBits; }

    // ---- pixels ------------------------------------------------------------------------------
    // y counts from the top; null (with a trace) outside the picture.
    BYTE* PixelAddress(int x, int y);
    const BYTE* PixelAddress(int x, int y) const;
    DWORD GetPixel(int x, int y) const;
    void SetPixel(int x, int y, DWORD value);

    // ---- colour tables -----------------------------------------------------------------------
    // The colours a conversion uses for indices (the system or program palette for a picture of
    // palette indices). Answers the number of entries filled.
    int GetColorTable(RGBQUAD out[256]) const;
    // Copies the other picture's colour table area (as many entries as both hold).
    void CopyColorTable(const Dib& other);
    BOOL IsGreyScale() const;
    // Grey level of each index: (red + green + blue) / 3; beyond the colour count the index itself.
    void GetGreyTable(BYTE out[256]) const;

    // The palette pictures of palette indices are drawn with: the application's in the editor;
    // the other programs realise their own.
    static CPalette* ProgramPalette();

#if !defined(KESTOR98_VARIANT) && !defined(TITLEVEXA_VARIANT)
    // ---- titles and title picture files (the titler, and ".ttr" files) -------------------------
    static BOOL IsTtrFile(LPCTSTR path);
    // The picture of a title picture file.
    BOOL LoadTtrImage(LPCTSTR path);
    static BOOL IsTitleFile(LPCTSTR path);
    // The title rendered by the titler; 0 for a size or bit count means the title's own, 24 bits.
    BOOL LoadTitle(LPCTSTR path, int width, int height, int bitCount);
    // The title's key, 8 bits.
    BOOL LoadTitle(LPCTSTR path, int width, int height);
    static BOOL IsTitleOrTtrFile(LPCTSTR path);
    // The key of a title or of a title picture file.
    BOOL LoadTitleAlpha(LPCTSTR path);
#endif

    // ---- drawing -----------------------------------------------------------------------------
    int StretchDraw(CDC* dc, const RECT* destination = NULL, const RECT* source = NULL);
    int Draw(CDC* dc, const RECT* destination = NULL, const POINT* sourceOrigin = NULL);
    BOOL DrawTiled(CDC* dc, const RECT* area = NULL, const POINT* sourceOrigin = NULL);

    // ---- pixel operations ----------------------------------------------------------------------
    BOOL Copy(const Dib& source, const RECT* destination = NULL, const POINT* sourceOrigin = NULL);
    BOOL CopyBorder(const Dib& source, const RECT& outer, const RECT& inner);
    BOOL Tile(const Dib& source, const RECT* area = NULL, const POINT* sourceOrigin = NULL);
    BOOL ConvertBitCount(int bitCount);

    void Set(DWORD value, const RECT* area = NULL);
    void Set(DWORD value, const RECT* outer, const RECT* inner);
    void FillColorBars();
    void FillGreyRamp(const RECT* area = NULL);

    BOOL CopyAlpha(const Dib& key);
    BOOL ExtractAlpha(const Dib& picture);
    BOOL SetAlpha(BYTE level, const RECT* area = NULL);
    BOOL SelfKey(const Dib& picture);
    BOOL Unshape(const Dib& key);
    BOOL MultiplyByKey(const Dib& key);

    BOOL Composite(const Dib& picture, const Dib& key, const RECT* destination = NULL,
                   const POINT* sourceOrigin = NULL, BOOL premultiplied = FALSE);
    BOOL Composite(Dib& ownKey, const Dib& picture, const Dib& key, const RECT* destination = NULL,
                   const POINT* sourceOrigin = NULL, BOOL premultiplied = FALSE);
    BOOL Dissolve(const Dib& picture, double level, const RECT* area = NULL);
    BOOL Blend(const Dib& picture, double level, const RECT* area = NULL);

    BOOL MapToGreyScale(const Dib& picture);
    BOOL Map16ToGreyScale(const Dib& picture);
    void ScaleBrightness(double level);
    void Invert();
    void Threshold(double low, double high);
    void InterpolateField(int keptParity);

    // Clips a copy: both rectangles shrink by the larger overhang on each side; FALSE when nothing
    // remains. source is the destination rectangle moved to the source origin.
    static BOOL ClipCopyRects(const Dib& destinationPicture, const Dib& sourcePicture, CRect& destination,
                              CRect& source);

    // The format conversions Copy chooses from, on clipped rectangles.
    void CopySameFormat(const Dib& source, const CRect& destination, const CRect& sourceRect);
    void Copy4To4(const Dib& source, const CRect& destination, const CRect& sourceRect);
    void Copy4To8(const Dib& source, const CRect& destination, const CRect& sourceRect);
    void Copy4To24(const Dib& source, const CRect& destination, const CRect& sourceRect);
    void Copy8To24(const Dib& source, const CRect& destination, const CRect& sourceRect);
    BOOL Copy16To24(const Dib& source, const CRect& destination, const CRect& sourceRect);
    void Copy1To8(const Dib& source, const CRect& destination, const CRect& sourceRect);
    void Copy1To24(const Dib& source, const CRect& destination, const CRect& sourceRect);
    void Copy32To24(const Dib& source, const CRect& destination, const CRect& sourceRect);
    void Copy24To32(const Dib& source, const CRect& destination, const CRect& sourceRect);
    // Run-length decoders: they always fill the whole picture from its bottom-left corner.
    void CopyRle4To8(const Dib& source, const POINT* sourceOrigin);
    void CopyRle4To24(const Dib& source, const POINT* sourceOrigin);
    void CopyRle8To8(const Dib& source, const POINT* sourceOrigin);
    void CopyRle8To24(const Dib& source, const POINT* sourceOrigin);

protected:
    // Row walking: the first pixel of row 0 and the distance between two rows (negative for
    // bottom-up pictures).
    BYTE* RowStart(int y) const;
    long RowStep() const;
    // Calls row(this row, source row, width) for each row both pictures have, from the corner.
    template <class Row>
    void ForSharedRows(const Dib& source, Row row) const;

    void Init();
    void DecodeRle(const Dib& source, bool fourBit, bool toIndices);

    BITMAPINFO* m_pInfo;
    void* m_pBits;
    BOOL m_bOwnsHeader;
    BOOL m_bOwnsBits;
    BOOL m_bAdditive;
    UINT m_nColorUse;
    BOOL m_bAnyWidth;
};

}  // inline namespace KAVLO_DIB_NS
