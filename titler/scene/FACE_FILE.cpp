/*
 * Saves a typeface's characters to a file and loads them back. Writing makes three passes: header
 * and index, then the characters while their positions are noted, then the index again to fill in
 * the offsets. Reading gathers everything into local lists and moves it into the face only when
 * the whole file has passed its checks, so a refused file changes nothing. The path and name forms
 * only find, open and close the file around the CFile forms.
 */
#include "scene/FACE_FILE.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "scene/TFCHAR.h"
#include "scene/TFC_DESC.h"
#include "scene/TYPEFACE.h"

namespace {

constexpr char kSignature[4] = {'K', 'F', 'A', 'C'};
constexpr uint16_t kLayoutVersion = 1;
constexpr int32_t kMaxCharacters = 65536;
// 4 signature + 2 version + 8 em scale + 4 count = 18 bytes; it must follow the header written in
// WriteFaceFile.
constexpr DWORD kFaceHeaderSize = 18;
// 2 schema + 2 code + 4 offset = 8 bytes, the stored form of one TFC_DESC; the index checks when
// reading rely on it.
constexpr DWORD kFaceEntrySize = 8;
// The least em scale: a first character one font unit high. Together with the coordinate limit
// below, everything the face hands out scaled stays within 32-bit integers.
constexpr double kMinEmScale = 1.0 / 2048 / 6;
constexpr double kMaxEmScale = 1e6;
// 1 << 19 is 524288, and the limit holds for both signs.
constexpr LONG kMaxCoordinate = 1 << 19;

bool FaceInRange(LONG v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }

bool CoordinatesInRange(const TFCHAR& c) {
    if (!FaceInRange(c.m_box.left) || !FaceInRange(c.m_box.top) || !FaceInRange(c.m_box.right) ||
        !FaceInRange(c.m_box.bottom))
        return false;
    // The loop is bounded by the stored count and by the points really present, so a count that is
    // too large cannot read past the vector.
    if (c.m_outline)
        for (size_t i = 0; i < static_cast<size_t>(c.m_outline->count) && i < c.m_outline->points.size(); i++)
            if (!FaceInRange(c.m_outline->points[i].x) || !FaceInRange(c.m_outline->points[i].y))
                return false;
    return true;
}

int RefuseFaceFile(CString* error, const char* text) {
    // Returns 0 so that a caller can refuse and leave in one statement; a null error just drops
    // the text.
    if (error)
        *error = text;
    return 0;
}

}  // namespace

int WriteFaceFile(TYPEFACE* face, CFile* file) {
    if (!face || !file)
        return 0;
    std::vector<TFCHAR*> characters;
    KOBLIST_ITERATOR walk(face->m_characters);
    while (KOBJ* object = walk.Next())
        characters.push_back(static_cast<TFCHAR*>(object));
    // The reader refuses more than this many, so such a face is not written at all.
    if (characters.size() > static_cast<size_t>(kMaxCharacters))
        return 0;
    // The index is made anew, one entry for each character in list order.
    face->m_descriptors.RemoveAll();
    try {
        std::vector<TFC_DESC*> entries;
        {
            CArchive ar(file, CArchive::store);
            ar.Write(kSignature, sizeof kSignature);
            ar << kLayoutVersion << face->m_emScale << static_cast<int32_t>(characters.size());
            for (TFCHAR* character : characters) {
                auto* entry = new TFC_DESC(character->m_code);
                face->m_descriptors.AddTail(entry);
                entries.push_back(entry);
                entry->Serialize(ar);
            }
            // Closing flushes the archive's buffer into the file; without it GetPosition below
            // would not yet count the index bytes.
            ar.Close();
        }
        // Each character in an archive of its own, so that it reads alone from its offset.
        for (size_t i = 0; i < characters.size(); ++i) {
            // The offset is taken before the character's archive opens, so it points at the first
            // byte of the stored character.
            entries[i]->m_offset = static_cast<int32_t>(file->GetPosition());
            CArchive ar(file, CArchive::store);
            characters[i]->Serialize(ar);
            ar.Close();
        }
        for (TFC_DESC* entry : entries)
            entry->PatchOffset(file);
        // Patching leaves the file position inside the index, so it is put back to the end.
        file->SeekToEnd();
    } catch (CException* e) {
        // MFC exceptions caught by pointer must be deleted by the catcher.
        e->Delete();
        return 0;
    }
    return 1;
}

int WriteFaceFile(TYPEFACE* face, const char* path) {
    CFile file;
    if (!path || !file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite))
        return 0;
    const int ok = WriteFaceFile(face, &file);
    // Closed before the removal below, because Windows does not delete a file that is still held
    // open in this way.
    file.Close();
    if (!ok) {
        // No half-written face is left behind.
        try {
            CFile::Remove(path);
        } catch (CException* e) {
            e->Delete();
        }
    }
    return ok;
}

int ReadFaceFile(TYPEFACE* face, CFile* file, CString* error) {
    if (!face || !file)
        return RefuseFaceFile(error, "no face or no file");
    const DWORD length = file->GetLength();
    if (length < kFaceHeaderSize)
        return RefuseFaceFile(error, "face file too short");
    // Everything read is collected here first; the face keeps its old contents until the last
    // check has passed.
    KOBLIST characters, descriptors;
    double emScale = 0;
    try {
        file->SeekToBegin();
        std::vector<KPTR<TFC_DESC>> entries;
        {
            CArchive ar(file, CArchive::load);
            char signature[4];
            uint16_t version = 0;
            int32_t count = 0;
            // The signature comes first, so a file of another kind is refused before its bytes are
            // taken for numbers.
            if (ar.Read(signature, sizeof signature) != sizeof signature ||
                std::memcmp(signature, kSignature, sizeof signature) != 0)
                return RefuseFaceFile(error, "not a face file");
            ar >> version >> emScale >> count;
            if (version != kLayoutVersion)
                return RefuseFaceFile(error, "face file layout not known");
            // Zero is accepted beside the range. The range test is written as a negation so that a
            // NaN, which fails every comparison, is refused too.
            if (emScale != 0 && !(emScale >= kMinEmScale && emScale <= kMaxEmScale))
                return RefuseFaceFile(error, "face file em scale out of range");
            // The count is checked before the index is read, in 64 bits so that the product cannot
            // wrap. Three characters need 18 + 3 * 8 = 42 bytes at least.
            if (count < 0 || count > kMaxCharacters ||
                kFaceHeaderSize + static_cast<uint64_t>(count) * kFaceEntrySize > length)
                return RefuseFaceFile(error, "face file index larger than the file");
            for (int32_t i = 0; i < count; ++i) {
                KPTR<TFC_DESC> entry(new TFC_DESC);
                entry->Serialize(ar);
                entries.push_back(entry);
            }
        }
        const int64_t indexEnd = kFaceHeaderSize + static_cast<int64_t>(entries.size()) * kFaceEntrySize;
        std::set<uint16_t> codes;
        for (const KPTR<TFC_DESC>& entry : entries) {
            // With two entries the index ends at 18 + 16 = 34, so an offset of 33 is refused, and
            // so is one equal to the file's length.
            if (entry->m_offset < indexEnd || static_cast<int64_t>(entry->m_offset) >= length)
                return RefuseFaceFile(error, "face file index entry points outside the characters");
            // insert reports false in second when the code is already in the set.
            if (!codes.insert(entry->m_code).second)
                return RefuseFaceFile(error, "face file holds a code twice");
            file->Seek(entry->m_offset, CFile::begin);
            KPTR<TFCHAR> character(new TFCHAR);
            {
                // The archive lives in a block of its own, so it is finished with the file before
                // the next Seek.
                CArchive ar(file, CArchive::load);
                character->Serialize(ar);
            }
            if (character->m_code != entry->m_code)
                return RefuseFaceFile(error, "face file character does not match its index entry");
            if (character->m_outline && !character->m_outline->IsValid())
                return RefuseFaceFile(error, "face file character outline out of range");
            if (!CoordinatesInRange(*character))
                return RefuseFaceFile(error, "face file character coordinates out of range");
            // The character gets its link to the face now, though it joins the face's list only
            // after the whole file is read.
            character->m_face = face;
            characters.AddTail(character);
            descriptors.AddTail(entry);
        }
    } catch (CException* e) {
        // Truncated or malformed data makes the archive throw; it ends up here as an ordinary
        // refusal.
        e->Delete();
        return RefuseFaceFile(error, "face file damaged");
    }
    // No check can fail from here on, so the old contents can go.
    face->m_characters.RemoveAll();
    face->m_descriptors.RemoveAll();
    KOBLIST_ITERATOR c(characters);
    while (KOBJ* object = c.Next())
        face->m_characters.AddTail(object);
    KOBLIST_ITERATOR d(descriptors);
    while (KOBJ* object = d.Next())
        face->m_descriptors.AddTail(object);
    face->m_emScale = emScale;
    return 1;
}

int LoadFaceFile(TYPEFACE* face, CString* error) {
    // Only a face marked as coming from a file may be filled this way.
    if (!face || !face->m_fromFile)
        return RefuseFaceFile(error, "not a face-file face");
    const CString& name = face->GetName();
    // The name picks a file inside the face directory and nothing else.
    if (name.Find('\\') >= 0 || name.Find('/') >= 0 || name.Find(':') >= 0)
        return RefuseFaceFile(error, "face name leaves the face directory");
    CFile file;
    if (!file.Open(FaceNameToFacFile(name), CFile::modeRead | CFile::shareDenyWrite))
        return RefuseFaceFile(error, "face file not found");
    const int ok = ReadFaceFile(face, &file, error);
    file.Close();
    return ok;
}
