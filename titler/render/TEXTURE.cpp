/*
 * Paints a detail with a picture that comes from a file or from a frame buffer. PaintDetail places
 * the frame and anchor around the text, and GetGlyphDesc turns that frame into a matrix and
 * obtains the rendered picture through the glyph manager, keeping it in m_desc; a texture scaled
 * to its target therefore needs PaintDetail first, or it is drawn unscaled. Names with the literal
 * prefix stand for pictures without a file, so path and file time handling skips them and their
 * pixels are stored in the document. File pictures are stored by a path relative to the document
 * and looked up again on loading.
 */
#include "render/TEXTURE.h"

#include <afxwin.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoSerializeSchema.h"
#include "app/TarsoStatus.h"
#include "imaging/FBUF.h"
#include "imaging/PICTURE_FILE.h"
#include "imaging/PIXARR.h"
#include "lang/ARCHIVE.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPaths.h"
#include "lang/KPlayer.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/CANVAS.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/TXTR_GLYPH_DESC.h"
#include "scene/DNODE.h"
#include "scene/MISSING_OBJECTS.h"

IMPLEMENT_SERIAL(TEXTURE, SHADER, 1)
IMPLEMENT_KCLASS(TEXTURE, "txrs")

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

namespace {

// Marks a picture that has no file. IsLiteralName compares just these 9 characters, with case.
const char kLiteral[] = "!!Literal";

// The modification time of a file as textures keep it; 0 when it cannot be read.
uint32_t FileTimeOf(const char* path) {
    CFileStatus status;
    // 0 means unknown, and TEXTURE::Equals does not take an unknown time for a change.
    if (!path || !*path || !CFile::GetStatus(path, status))
        return 0;
    return GlyphFileTime(status);
}

uint32_t Now() { return static_cast<uint32_t>(CTime::GetCurrentTime().GetTime()); }

}  // namespace

TEXTURE::TEXTURE() : SHADER(KCLASS_RECORD(TEXTURE), SHADER_GROUP_LETTER) {}

TEXTURE::TEXTURE(const char* name, double opacity, int group, int hgroup, int vgroup, double tx, double ty,
                 int nonnativeAspect, int unknownResolution, int scaleToTarget, int howToScale, int replaceable)
    : SHADER(KCLASS_RECORD(TEXTURE), group),
      m_name(name ? name : ""),
      m_originalName(name ? name : ""),
      m_opacity(opacity),
      m_nonnativeAspect(nonnativeAspect),
      m_unknownResolution(unknownResolution),
      m_hgroup(static_cast<BYTE>(hgroup)),
      m_vgroup(static_cast<BYTE>(vgroup)),
      m_tx(tx),
      m_ty(ty),
      m_scaleToTarget(static_cast<BYTE>(scaleToTarget ? 1 : 0)),
      m_howToScale(howToScale),
      m_replaceable(replaceable) {
    if (!IsLiteral())
        m_fileTime = FileTimeOf(m_name);
}

// Wraps pixels already in memory as a finished glyph. The generated literal name keeps the
// delegated constructor from looking for a file, and a null raster stands for the current output
// raster.
TEXTURE::TEXTURE(FBUF* fbuf, const RASTER* raster, double opacity, int hgroup, int vgroup, double tx, double ty,
                 int nonnativeAspect, int unknownResolution, int scaleToTarget, int replaceable)
    : TEXTURE(MakeLiteralName(), opacity, SHADER_GROUP_LETTER, hgroup, vgroup, tx, ty, nonnativeAspect,
              unknownResolution, scaleToTarget, 0, replaceable) {
    m_originalName = "(from frame buffer)";
    const RASTER& on = raster ? *raster : RASTER::Current();
    KPTR<TXTR_GLYPH_DESC> desc =
        new TXTR_GLYPH_DESC(GetGlyphDescList(), on, D4MATRIX(), nonnativeAspect, unknownResolution, 0);
    // Storing a literal texture asks the glyph manager for its fixed description, so this mark is
    // what lets the pixels be found again.
    desc->m_fixed = 1;
    auto* glyph = new GLYPH;
    glyph->AddLastChild(new PIXARR(fbuf, &on, nullptr));
    glyph->UpdateSize();
    glyph->UpdateBounds();
    glyph->m_complete = 1;
    desc->SetGlyph(glyph);
    m_desc = GetGlyphMgr()->GetGlyph(desc);
}

// The description is shared with the source, while m_frame, m_anchor and the stamp are not taken
// over: they belong to the nodes the source was last painted on.
TEXTURE::TEXTURE(const TEXTURE& other)
    : SHADER(other),
      OWNED_GLYPH_DESC_LIST<TEXTURE>(other),
      m_name(other.m_name),
      m_originalName(other.m_originalName),
      m_opacity(other.m_opacity),
      m_nonnativeAspect(other.m_nonnativeAspect),
      m_unknownResolution(other.m_unknownResolution),
      m_hgroup(other.m_hgroup),
      m_vgroup(other.m_vgroup),
      m_tx(other.m_tx),
      m_ty(other.m_ty),
      m_scaleToTarget(other.m_scaleToTarget),
      m_howToScale(other.m_howToScale),
      m_replaceable(other.m_replaceable),
      m_fileTime(other.m_fileTime),
      m_lastCheck(other.m_lastCheck),
      m_pictureType(other.m_pictureType),
      m_desc(other.m_desc) {}

BOOL TEXTURE::IsLiteralName(const char* name) {
    return name && strncmp(name, kLiteral, sizeof kLiteral - 1) == 0;
}

// The extension is compared in lower case, so "A.GF" counts as well. Serialize also uses this test
// to pick the files it records as title documents.
BOOL TEXTURE::IsResolutionFree() const {
    if (IsLiteral())
        return TRUE;
    CString extension = m_name;
    path_extension(extension);
    extension.MakeLower();
    return extension == ".vxa" || extension == ".gf";
}

CString TEXTURE::MakeLiteralName() {
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid))) {
        // The platform's randomness failed: the name still takes 128 random bits, never a count
        // that another run or document could repeat.
        AfxMessageBox("CoCreateGuid failed", MB_OK);
        std::random_device random;
        guid.Data1 = random();
        guid.Data2 = static_cast<uint16_t>(random());
        guid.Data3 = static_cast<uint16_t>(random());
        for (uint8_t& b : guid.Data4)
            b = static_cast<uint8_t>(random());
    }
    CString name;
    // The name has 45 characters: 9 of the prefix and 36 of the identifier. The third group is in
    // lower case, which makes no difference to the equality tests, as they ignore case.
    name.Format("%s%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", kLiteral,
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return name;
}

// ---- equality -------------------------------------------------------------------------------------

BOOL TEXTURE::IsEqualData(const KOBJ& other) const {
    // The doubles are compared exactly, which suits values that cmd_texture has put on steps of
    // 0.01. The original name and the cached frame, anchor and description do not count.
    const auto& o = static_cast<const TEXTURE&>(other);
    return SHADER::IsEqualData(other) && m_name.CompareNoCase(o.m_name) == 0 && m_opacity == o.m_opacity &&
           m_hgroup == o.m_hgroup && m_vgroup == o.m_vgroup && m_tx == o.m_tx && m_ty == o.m_ty &&
           m_fileTime == o.m_fileTime && m_nonnativeAspect == o.m_nonnativeAspect &&
           m_unknownResolution == o.m_unknownResolution && m_scaleToTarget == o.m_scaleToTarget &&
           m_howToScale == o.m_howToScale && m_replaceable == o.m_replaceable;
}

// Looser than IsEqualData: it asks whether both use the same picture, so opacity, groups and
// offsets play no part. Literal names are unique identifiers, so for them the name settles it.
BOOL TEXTURE::Equals(const KOBJ* other) const {
    if (other == this)
        return TRUE;
    auto* o = dynamic_cast<const TEXTURE*>(other);
    if (!o || m_name.CompareNoCase(o->m_name) != 0)
        return FALSE;
    if (IsLiteral())
        return TRUE;
    const uint32_t now = Now();
    // Spares the disk: within 10 seconds of the last check the name is enough. With a check at
    // 1000, a call at 1010 returns here and one at 1011 reads the file time. If the clock was set
    // back, the unsigned difference wraps to a huge number and the file is read too.
    if (m_lastCheck != 0 && now - m_lastCheck <= 10)
        return TRUE;
    m_lastCheck = now;
    const uint32_t time = FileTimeOf(m_name);
    return !(time && m_fileTime && time != m_fileTime);
}

GLYPH_DESC_LIST* TEXTURE::ListDup() const {
    // The copy lets go of the description because Serialize hands this list to that same
    // description; otherwise the copy would point back at it.
    auto* copy = new TEXTURE(*this);
    copy->m_desc = nullptr;
    return copy->GetGlyphDescList();
}

// ---- stored form ----------------------------------------------------------------------------------

void TEXTURE::LoadName(CArchive& ar) {
    ar >> m_name;
    TARSO_DOC* doc = ARCHIVE::GetTarsoDoc(ar);
    // Names are made relative only when stored in a document file, so names from a memory archive,
    // like literal ones, are kept as read.
    if (!doc || ARCHIVE::IsMemFile(ar) || m_name.IsEmpty() || IsLiteral())
        return;
    CString folder = doc->GetPathName();
    path_directory(folder, TRUE);
    CString name = m_name;
    // On a document on drive D:, "\pics\a.bmp" becomes "D:\pics\a.bmp". Two leading backslashes
    // begin a network path, which the second character test keeps out of this branch.
    if (doc->m_build < 400 && name.GetLength() > 1 && name[0] == '\\' && name[1] != '\\') {
        // Old documents meant the root of the document's own drive.
        CString drive = folder;
        path_drive(drive);
        name = drive + name;
    } else if (!folder.IsEmpty()) {
        path_prepend_dir(name, folder);
    }
    m_name = name;
    auto* title = dynamic_cast<KGEN_DOC*>(doc);
    CFileStatus status;
    if (CFile::GetStatus(m_name, status)) {
        if (title)
            title->AddPictureName(m_name);
        return;
    }
    // Not where the document says: the title template's file finder looks for it by name.
    MISSING_OBJECTS* missing = TARSO_DOC::GetMissingObjects(doc);
    DOC_TEMPLATE* finder = GetDocManager() ? GetDocManager()->GetTemplate(1) : nullptr;
    CString found;
    // The user is asked only when the finder has no answer. AskForPicture can also throw, which
    // leaves the load at this point.
    if ((finder && finder->SearchFile(m_name, found)) || AskForPicture(doc, found)) {
        // Recorded before m_name is overwritten, since the record pairs the old path with the new
        // one.
        if (missing)
            missing->AddSubstitution(m_name, found);
        m_name = found;
        // The stored path no longer leads to the picture, so the document has to be saved for the
        // replacement to last.
        doc->SetModifiedFlag(TRUE);
        if (title)
            title->AddPictureName(m_name);
        return;
    }
    // Loading goes on without the picture; m_name keeps the path where it was expected.
    if (missing)
        missing->AddTextureFile(m_name);
}

BOOL TEXTURE::AskForPicture(TARSO_DOC* doc, CString& found) const {
    // FALSE means nobody was asked, and the caller then lists the file as missing. Cancelling the
    // dialog is different: it throws instead of returning.
    if (doc->m_quiet || !GetPreference()->m_promptIfFileComponentsNotFound)
        return FALSE;
    CString title, fileName = m_name;
    load_string(title, 2090);
    path_name_ext(fileName);
    CFileDialog dialog(TRUE, nullptr, fileName, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, GetPictureFileFilter(),
                       AfxGetMainWnd());
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK) {
        // The user gave up on the title.
        CString text;
        load_string(text, 2091);
        throw new TARSO_EXCEPTION(text, 0);
    }
    found = dialog.GetPathName();
    return !found.IsEmpty();
}

void TEXTURE::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Schema 4 adds just the two fields tested here. When both are 0, schema 3 loses nothing,
        // because loading sets them to 0 for older schemas. The same condition guards the writing
        // of the fields below; if the two differed, the reader would lose its place in the stream.
        TarsoSerializeSchema(ar, this, (m_replaceable || m_scaleToTarget) ? 4 : 3);
        CString name = m_name;
        TARSO_DOC* doc = ARCHIVE::GetTarsoDoc(ar);
        const BOOL documentFile = doc && !ARCHIVE::IsMemFile(ar);
        if (documentFile && !IsLiteral()) {
            // The document's changed-objects record: every file picture stored, those not found,
            // and those that are title documents.
            CHANGED_OBJECTS* changed = TARSO_DOC::GetChangedObjects(doc);
            CFileStatus status;
            changed->AddToFirstList(m_name);
            if (!CFile::GetStatus(m_name, status))
                changed->AddToSecondList(m_name);
            else if (IsResolutionFree())
                changed->AddToThirdList(m_name);
            CString folder = doc->GetPathName();
            path_directory(folder, TRUE);
            // Only the local copy becomes relative; m_name stays a path that can be opened.
            path_make_relative(name, folder);
        }
        ar << name << m_originalName << m_opacity << m_group << m_nonnativeAspect << m_unknownResolution << m_hgroup
           << m_vgroup << m_tx << m_ty;
        if (m_replaceable || m_scaleToTarget)
            ar << m_replaceable << m_scaleToTarget;
        // Holds a place in the format: loading reads this byte and drops it, so it has to stay.
        ar << static_cast<BYTE>(0);
        // A literal picture's pixels travel with the document: the glyph manager's fixed one.
        KPTR<GLYPH_DESC> desc;
        // For a file picture desc stays null, but it is still written below because loading reads
        // a description in every schema.
        if (doc && IsLiteral()) {
            desc = GetGlyphMgr()->FindFixedInMemory(GetGlyphDescList());
            if (!desc) {
                // The manager has no fixed picture under this name, so the description held here
                // is stored instead, with a beep as warning.
                TarsoBeep();
                desc = m_desc.Get();
            }
        }
        desc.Serialize(ar);
        if (documentFile && !IsLiteral() && !m_name.IsEmpty())
            if (auto* title = dynamic_cast<KGEN_DOC*>(doc))
                title->AddPictureToStore(m_name);
        return;
    }
    // 4 is the newest schema read here. Each field added later has its own test below, and the
    // order of reading has to follow the order of writing above.
    const int schema = TarsoSerializeSchema(ar, this, 4);
    LoadName(ar);
    if (schema >= 2)
        ar >> m_originalName;
    else
        m_originalName = "(original name not recorded)";
    ar >> m_opacity >> m_group;
    if (schema >= 3) {
        ar >> m_nonnativeAspect >> m_unknownResolution;
    } else {
        // Schemas 1 and 2 lack these two fields, so fixed values stand in for them.
        m_nonnativeAspect = 0;
        m_unknownResolution = 1;
    }
    ar >> m_hgroup >> m_vgroup >> m_tx >> m_ty;
    if (schema >= 4) {
        ar >> m_replaceable >> m_scaleToTarget;
    } else {
        m_replaceable = 0;
        m_scaleToTarget = 0;
    }
    BYTE spare = 0;
    ar >> spare;
    m_desc.Serialize(ar);
    // Frame and stamp are not stored; clearing them makes the next PaintDetail work from the nodes
    // of the loaded title.
    m_frame.Clear();
    m_stamp = 0;
    // The time is not stored either, so later comparisons are against the file as it is at
    // loading.
    if (!IsLiteral())
        m_fileTime = FileTimeOf(m_name);
    // Taken to the glyph manager only if it belongs to no list yet and has something to offer: a
    // glyph, or a style file to get one from. The fixed mark and the disk source are set before
    // the manager sees it, and the manager's answer becomes the description in use.
    if (m_desc && !m_desc->m_list && (m_desc->GetGlyph() || m_desc->IsFromStyleFile())) {
        if (auto* txtr = dynamic_cast<TXTR_GLYPH_DESC*>(m_desc.Get()))
            txtr->m_fixed = IsLiteral();
        m_desc->SetDiskSource(ListDup());
        m_desc = GlyphMgrGetGlyph(GetGlyphMgr(), m_desc);
    }
}

// The cast is unchecked, so the caller has to pass a TEXTURE. The stamp goes to 0 although frame
// and anchor are copied, so that the next PaintDetail computes them again for this texture's own
// nodes.
void TEXTURE::TakeContents(KOBJ* source) {
    auto* o = static_cast<TEXTURE*>(source);
    m_group = o->m_group;
    m_stamp = 0;
    m_name = o->m_name;
    m_originalName = o->m_originalName;
    m_opacity = o->m_opacity;
    m_nonnativeAspect = o->m_nonnativeAspect;
    m_unknownResolution = o->m_unknownResolution;
    m_hgroup = o->m_hgroup;
    m_vgroup = o->m_vgroup;
    m_tx = o->m_tx;
    m_ty = o->m_ty;
    m_scaleToTarget = o->m_scaleToTarget;
    m_howToScale = o->m_howToScale;
    m_replaceable = o->m_replaceable;
    m_fileTime = o->m_fileTime;
    m_lastCheck = o->m_lastCheck;
    m_pictureType = o->m_pictureType;
    m_anchor = o->m_anchor;
    m_frame = o->m_frame;
    m_desc = o->m_desc;  // the picture the texture command read
}

// The values stand in the order of cmd_texture's parameters, which cmd_texture_wrapper reads back
// by index. A new parameter has to be added in all these places, along with the array size and the
// count.
ACTION* TEXTURE::MakeAction() {
    KVAL v[12];
    kval_set_string(m_name, &v[0]);
    kval_set_double(m_opacity, &v[1]);
    kval_set_int(m_group, &v[2]);
    kval_set_int(m_hgroup, &v[3]);
    kval_set_int(m_vgroup, &v[4]);
    kval_set_double(m_tx, &v[5]);
    kval_set_double(m_ty, &v[6]);
    kval_set_int(m_nonnativeAspect, &v[7]);
    kval_set_int(m_unknownResolution, &v[8]);
    kval_set_int(m_scaleToTarget, &v[9]);
    kval_set_int(m_howToScale, &v[10]);
    kval_set_int(m_replaceable, &v[11]);
    return make_action(ROUTINE(cmd_texture), v, 12);
}

// ---- the glyph ------------------------------------------------------------------------------------

GLYPH_DESC* TEXTURE::GetGlyphDesc(KGEN_RENDERER* renderer) {
    if (m_name.IsEmpty() || !renderer)
        return nullptr;
    D4MATRIX matrix;
    // A zero frame means nothing has been painted yet, so the matrix keeps its default.
    if (m_scaleToTarget && !m_frame.IsZero()) {
        // Stretched and turned onto the frame of the anchor box.
        const CANVAS& canvas = CANVAS::Current();
        const double dx = m_frame.p1.x - m_frame.p0.x, dy = m_frame.p1.y - m_frame.p0.y;
        // Edge lengths as a share of the canvas, or 1 for a canvas without extent, which avoids
        // dividing by zero. On an 8 x 6 canvas a frame with p0 (0,0), p1 (4,0) and p3 (0,3) gives
        // sx = 0.5, sy = 0.5 and angle 0, so m00 and m11 are 0.5 and the other two are 0. With p1
        // at (0,4) and p3 at (-3,0) the angle is 90 degrees: m01 = 0.5 and m10 = -0.5.
        const double sx = canvas.Width() > 0 ? std::hypot(dx, dy) / canvas.Width() : 1;
        const double sy =
            canvas.Height() > 0 ? std::hypot(m_frame.p3.x - m_frame.p0.x, m_frame.p3.y - m_frame.p0.y) / canvas.Height()
                                : 1;
        const double angle = std::atan2(dy, dx);
        const double c = std::cos(angle), s = std::sin(angle);
        matrix.m00 = sx * c;
        matrix.m01 = sx * s;
        matrix.m10 = -sy * s;
        matrix.m11 = sy * c;
    }
    // Describes what is wanted now: raster, matrix and mode. The description at hand is kept if it
    // matches and has a glyph or a style file behind it, so an unchanged request does not start
    // the picture afresh.
    KPTR<GLYPH_DESC> made = new TXTR_GLYPH_DESC(GetGlyphDescList(), renderer->GetRaster(), matrix, m_nonnativeAspect,
                                                m_unknownResolution, renderer->m_mode);
    if (!m_desc || !m_desc->Matches(made) || (!m_desc->GetGlyph() && !m_desc->IsFromStyleFile()))
        m_desc = made;
    if (GLYPH_DESC::IsRendered(m_desc))
        return m_desc;
    // The manager may answer with null or a failed description; both end in the report below and a
    // null result.
    m_desc = GetGlyphMgr()->ObtainGlyph(m_desc);
    if (m_desc && !m_desc->m_failed)
        return m_desc;
    // The report tells a picture that is gone from one that is there but could not be read.
    KGEN_DOC* doc = renderer->m_doc ? renderer->m_doc : FindCurrentKgenDoc();
    if (MISSING_OBJECTS* missing = TARSO_DOC::GetMissingObjects(doc)) {
        CFileStatus status;
        // A literal picture has no file to look for, so it is reported with the missing ones.
        if (!IsLiteral() && CFile::GetStatus(m_name, status))
            missing->AddTexturePicture(m_name);
        else
            missing->AddTextureFile(m_name);
    }
    return nullptr;
}

// Unlike GetGlyphPixels this makes and renders nothing: it shows whatever m_desc holds at the
// moment, which may be null or not yet finished. A null shader or one of another kind gives null.
PIXARR* TEXTURE::PeekGlyphPixels(SHADER* shader, KGEN_RENDERER*) {
    auto* texture = dynamic_cast<TEXTURE*>(shader);
    GLYPH_DESC* desc = texture ? texture->m_desc.Get() : nullptr;
    GLYPH* glyph = desc ? desc->GetGlyph() : nullptr;
    return glyph ? dynamic_cast<PIXARR*>(glyph->GetFirstChild()) : nullptr;
}

// ---- the anchor -----------------------------------------------------------------------------------

void TEXTURE::PaintDetail(DNODE* node, DETAIL* detail) {
    int group = 0;
    DNODE* first = node;
    DNODE* last = node;
    // NeedsNewFrame has also updated the geometry of each node in the stretch, which the cached
    // world matrices read below depend on.
    if (!node || !NeedsNewFrame(node, detail, &group, &first, &last))
        return;
    const CANVAS& canvas = CANVAS::Current();
    WRECT box;
    if (group == SHADER_GROUP_LETTER || group == SHADER_GROUP_WORD || group == SHADER_GROUP_ROW) {
        bool any = false;
        for (DNODE* n = first; n; n = n == last ? nullptr : NextInStretch(n)) {
            WRECT em = n->GetEmBox();
            // Has to come before the transform, because the baseline is at 0 only in the node's
            // own coordinates. The bottom of the box then lies on the baseline, which is where the
            // anchor takes it from.
            if (m_vgroup == TEXTURE_BASELINE)
                em.bottom = 0;
            em.Transform(n->GetCachedWorldMatrix());
            // The first box is taken whole, so that the initial value of box has no part in the
            // union.
            if (!any)
                box = em;
            else
                box.Union(em);
            any = true;
        }
        // A row spreads over the full canvas width, centred on 0, whatever the length of its text:
        // -4 to 4 on a canvas 8 wide. Its height still comes from the letters.
        if (group == SHADER_GROUP_ROW) {
            box.left = -canvas.Width() / 2;
            box.right = canvas.Width() / 2;
        }
    } else {
        box = canvas;
    }
    D2POINT anchor;
    // For a box from -4 to 4 this gives -4 on the left, 4 on the right and 0 for anything else.
    // Vertically, baseline shares the last case with bottom, as the box was already cut at the
    // baseline above.
    anchor.x = m_hgroup == TEXTURE_LEFT ? box.left : m_hgroup == TEXTURE_RIGHT ? box.right : (box.left + box.right) / 2;
    anchor.y = m_vgroup == TEXTURE_TOP ? box.top : m_vgroup == TEXTURE_MIDDLE ? (box.top + box.bottom) / 2 : box.bottom;
    m_frame.SetFromRect(box);
    // The frame is renewed each time, but a changed screen area is reported only when the anchor
    // point moved.
    if (!(anchor == m_anchor)) {
        m_anchor = anchor;
        KGEN_DOC::AddChangedBox(node->GetDoc(), node->GetScreenRect());
    }
}

// ---- the commands ---------------------------------------------------------------------------------

TEXTURE* cmd_texture(const char* name, double opacity, int group, int hgroup, int vgroup, double tx, double ty,
                     int nonnativeAspect, int unknownResolution, int scaleToTarget, int howToScale, int replaceable) {
    CString picture(name ? name : "");
    const CString working = GetPreference()->GetWorkingDirectory();
    // Literal names are no paths and must stay as they are to be recognised. If the path cannot be
    // resolved, the name is used as given.
    if (!picture.IsEmpty() && !TEXTURE::IsLiteralName(picture) && !working.IsEmpty()) {
        CString resolved;
        if (path_resolve(resolved, working, picture, FALSE))
            picture = resolved;
    }
    // Steps of 0.01 remove small differences, so that values entered alike also pass the exact
    // comparison in IsEqualData.
    auto step = [](double v) { return round_to_step(v, 0.01); };
    return new TEXTURE(picture, step(opacity), group, hgroup, vgroup, step(tx), step(ty), nonnativeAspect,
                       unknownResolution, scaleToTarget, howToScale, replaceable);
}

// The texture gets opacity 100, a centred anchor without offset, and the current output raster in
// place of the null one.
TEXTURE* cmd_fbuf_to_texture(FBUF* fbuf) {
    if (!fbuf)
        return nullptr;
    return new TEXTURE(fbuf, nullptr, 100, TEXTURE_CENTER, TEXTURE_MIDDLE, 0, 0, 0, 1, 0, 0);
}

int valid_texture_name(KVAL* value, KPARAM*) {
    // Only an empty name is reported; whether the file exists is not tested here.
    if (kval_chars(value).IsEmpty())
        k_error("No file name supplied");
    return 1;
}

namespace {

int cmd_texture_wrapper(KVAL* a, int) {
    // The result replaces the first argument, which works because cmd_texture has read all twelve
    // before a[0] is overwritten.
    kval_set_object(cmd_texture(kval_chars(&a[0]), kval_double(&a[1]), kval_int(&a[2]), kval_int(&a[3]),
                                kval_int(&a[4]), kval_double(&a[5]), kval_double(&a[6]), kval_int(&a[7]),
                                kval_int(&a[8]), kval_int(&a[9]), kval_int(&a[10]), kval_int(&a[11])),
                    &a[0]);
    return 0;
}

int cmd_fbuf_to_texture_wrapper(KVAL* a, int) {
    // The null object gives no texture.
    kval_set_object(cmd_fbuf_to_texture(a[0].type == KV_OBJ ? dynamic_cast<FBUF*>(a[0].Object()) : nullptr), &a[0]);
    return 0;
}

// The routine addresses are the ones make_action is given, so they tie a recorded action to its
// command. The table is passed without a count and ends with the row of nulls.
const K_BINDING kTextureBindings[] = {
    {"texture", cmd_texture_wrapper, ROUTINE(cmd_texture), nullptr},
    {"fbuf_to_texture", cmd_fbuf_to_texture_wrapper, ROUTINE(cmd_fbuf_to_texture), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_texture_commands() { k_plug_commands(kTextureBindings); }
