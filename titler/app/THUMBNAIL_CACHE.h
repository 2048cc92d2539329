// THUMBNAIL_CACHE: the 64 x 48 pictures of the browse dialog, one per typeface and one per
// built-in look. Each is a real rendering: a private title holds one text field with the sample
// font's two sample letters, and a renderer draws it. A list is made the first time it is asked
// for, with placeholders where nothing is rendered yet; the dialog has the rest rendered one at a
// time while it is idle, the visible items first. The main frame keeps one cache for the run.
#pragma once
#include <afxwin.h>
#include <afxcmn.h>

#include <memory>
#include <vector>

#include "lang/KPTR.h"

class FBUF;
class FONT;
class KGEN_DOC;
class KGEN_RENDERER;
class LETTER;
class LOOK;

class THUMBNAIL_CACHE {
public:
    enum { KIND_TYPEFACE = 0, KIND_LOOK = 1 };
    enum { WIDTH = 64, HEIGHT = 48 };
    // The placeholder picture of the program's resources.
    enum { IDB_PLACEHOLDER = 211 };

    THUMBNAIL_CACHE();
    ~THUMBNAIL_CACHE();
    THUMBNAIL_CACHE(const THUMBNAIL_CACHE&) = delete;
    THUMBNAIL_CACHE& operator=(const THUMBNAIL_CACHE&) = delete;

    // Build the list of the kind with its first count pictures rendered at once.
    void BuildTypefaceThumbnails(int count);
    void BuildLookThumbnails(int count);
    // One more picture of the kind: the first unrendered one among the visible items first, then
    // the next in turn, then any. 1 with its index, 0 when all are rendered.
    int RenderNextIdle(int kind, int firstVisible, int lastVisible, int* index);

    BOOL IsReady(int kind) const { return m_lists[kind].ready; }
    BOOL IsDone(int kind) const { return m_lists[kind].done; }
    CImageList* GetImageList(int kind) { return &m_lists[kind].images; }
    const std::vector<CString>& GetNames(int kind) const { return m_lists[kind].names; }
    // 1 for a rendered picture, 0 for a placeholder.
    const std::vector<BYTE>& GetRenderedMarks(int kind) const { return m_lists[kind].rendered; }
    COLORREF GetBackgroundColor() const { return m_background; }
    // The sample look of the typeface pictures: one black face.
    void ResetSampleLook();
    // The two sample codes of the sample font.
    unsigned GetSampleCode(int i) const { return m_sampleCodes[i]; }
    // Whether the private title and renderer are held (only while pictures remain).
    BOOL HoldsSample() const { return m_sampleDoc != nullptr; }

    // The picture of one name rendered alone, as the lists render it (for benchmarks).
    KPTR<FBUF> RenderAlone(int kind, const char* name);

private:
    struct List {
        CImageList images;
        std::vector<CString> names;
        std::vector<BYTE> rendered;
        BOOL ready = FALSE;
        BOOL done = FALSE;
        int next = 0;
    };

    void Build(int kind, int count);
    // The sample font (preset 1's; for looks in a common typeface), its two sample codes and,
    // for typefaces, the black face as sample look.
    void PrepareSample(int kind);
    // The sample of the item: a font of that typeface, or a copy of that look.
    void SetSample(int kind, int index);
    FBUF* RenderSample(int kind);
    // Adds the picture at the end of the list, or puts it in place of the item's.
    void StorePicture(int kind, int index, FBUF* picture, BOOL replace);
    void AfterTypefaceSample(int kind);
    void FreeSample();

    List m_lists[2];
    unsigned m_sampleCodes[2] = {'A', 'a'};
    KPTR<FONT> m_sampleFont;
    KPTR<LOOK> m_sampleLook;
    BOOL m_releaseFont = FALSE;
    int m_preparedKind = -1;
    std::unique_ptr<KGEN_DOC> m_sampleDoc;
    KPTR<KGEN_RENDERER> m_renderer;
    KPTR<FBUF> m_fbuf;
    // A look with a picture keeps its last sample letter (and with it the picture's glyphs) until
    // the list is done.
    KPTR<LETTER> m_keptLetter;
    COLORREF m_background;
};
