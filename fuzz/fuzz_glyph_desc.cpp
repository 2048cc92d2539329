// Glyph descriptors and glyphs over any bytes. The first byte chooses the way in: a descriptor
// body from a memory copy of a title, from a title file, from a style file, from any other
// memory archive; a style file's descriptor list handed to the glyph manager, every letter
// then asked for; or a stored glyph read back from a style file at an offset from the input.
// No crash, no read outside a buffer, no allocation beyond what the input can fill; a damaged
// stored glyph leaves the descriptor to be rendered.
#include <afxapp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/STYLE_DOC.h"
#include "fuzz_kit.h"
#include "titler_fuzz.h"
#include "lang/ARCHIVE.h"
#include "lang/KOBJ.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/MEMFILE.h"
#include "render/GLYPH_DESC.h"
#include "render/GLYPH_DESC_LIST.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/LTR_GLYPH_DESC.h"

namespace {

using titler_fuzz::Guarded;

class FUZZ_OWNER : public KOBJ, public OWNED_GLYPH_DESC_LIST<FUZZ_OWNER> {
    DECLARE_DYNAMIC(FUZZ_OWNER)
    DECLARE_KCLASS(FUZZ_OWNER)
public:
    FUZZ_OWNER() : KOBJ(KCLASS_RECORD(FUZZ_OWNER)) {}
    KOBJ* Dup() const override { return new FUZZ_OWNER; }
    GLYPH_DESC_LIST* GetGlyphDescList() { return this; }

protected:
    CString ListFileName() const override { return "C:\\fuzz.sty"; }
    BOOL IsEqualData(const KOBJ& other) const override { return TRUE; }
};
IMPLEMENT_DYNAMIC(FUZZ_OWNER, KOBJ)
IMPLEMENT_KCLASS(FUZZ_OWNER, "fzow")

void Setup() {
    titler_fuzz::Setup();
    register_kclass(KCLASS_RECORD(FUZZ_OWNER));
    RASTER::Current().SetSize(720, 576, 4.0 / 3.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size < 1)
        return 0;
    const int mode = data[0] % 6;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    static KGEN_DOC* title = new KGEN_DOC;
    static STYLE_DOC* style = new STYLE_DOC;
    style->SetPathName("C:\\fuzz.sty", FALSE);
    GLYPH_MGR mgr;
    GLYPH_MGR* previous = SetGlyphMgr(&mgr);
    switch (mode) {
    case 0:
    case 3: {
        std::vector<BYTE> copy(body, body + n);
        MEMFILE file;
        file.Write(copy.data(), static_cast<UINT>(copy.size()));
        file.SeekToBegin();
        KPTR<LTR_GLYPH_DESC> desc = new LTR_GLYPH_DESC;
        Guarded([&] {
            ARCHIVE ar(mode == 0 ? title : nullptr, &file, CArchive::load);
            desc->Serialize(ar);
        });
        Guarded([&] { mgr.ObtainGlyph(desc); });
        break;
    }
    case 1:
    case 2: {
        if (!fuzz_kit::WriteInput("C:\\fuzz.sty", body, n))
            break;
        KPTR<LTR_GLYPH_DESC> desc = new LTR_GLYPH_DESC;
        Guarded([&] {
            CFile file("C:\\fuzz.sty", CFile::modeRead);
            ARCHIVE ar(mode == 1 ? static_cast<CDocument*>(title) : style, &file, CArchive::load);
            desc->Serialize(ar);
        });
        // A stored glyph it points at is read back from the same bytes.
        Guarded([&] { desc->ReadGlyphFromDisk(); });
        break;
    }
    case 4: {
        if (!fuzz_kit::WriteInput("C:\\fuzz.sty", body, n))
            break;
        KPTR<FUZZ_OWNER> owner = new FUZZ_OWNER;
        Guarded([&] {
            CFile file("C:\\fuzz.sty", CFile::modeRead);
            ARCHIVE ar(style, &file, CArchive::load);
            mgr.AddStyleGlyphs(ar, owner, 1);
        });
        // Every registered letter asked for: its glyph read from the file or begun.
        std::vector<KPTR<GLYPH_DESC>> registered;
        const KOBLIST& lru = mgr.GetRecentlyUsed();
        for (POSITION pos = lru.GetHeadPosition(); pos;)
            registered.push_back(static_cast<GLYPH_DESC*>(lru.GetNext(pos)));
        for (KPTR<GLYPH_DESC>& desc : registered)
            Guarded([&] { mgr.ObtainGlyph(desc); });
        Guarded([&] { mgr.CheckConsistency(); });
        break;
    }
    default: {
        // The input is the style file; its first four bytes the stored glyph's offset.
        if (n < 4 || !fuzz_kit::WriteInput("C:\\fuzz.sty", body, n))
            break;
        int32_t offset = 0;
        std::memcpy(&offset, body, 4);
        CFileStatus status;
        if (!CFile::GetStatus("C:\\fuzz.sty", status))
            break;
        KPTR<LTR_GLYPH_DESC> desc = new LTR_GLYPH_DESC;
        desc->m_sourcePath = "C:\\fuzz.sty";
        desc->m_sourceOffset = offset;
        desc->m_sourceTime = GlyphFileTime(status);
        mgr.Adopt(desc, nullptr);
        Guarded([&] { desc->ReadGlyphFromDisk(); });
        break;
    }
    }
    mgr.Flush();
    SetGlyphMgr(previous);
    clear_reference_list();
    return 0;
}
