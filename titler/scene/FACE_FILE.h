// Face files: the title designer's own faces, one ".FAC" file a face in the face directory.
//
// Layout of a face file (numbers little-endian, as the archive writes them):
//
//   offset  size  field
//        0     4  the signature "KFAC"
//        4     2  layout version, 1
//        6     8  the face's em scale (double; one sixth of the em height of its first character)
//       14     4  n, the number of characters (int32, 0 to 65536)
//       18   8 n  the index: n entries in the stored form of TFC_DESC (uint16 schema, int16 code,
//                 int32 offset), one per character, in the order of the face's character list
//   18 + 8 n  ... the n characters in the stored form of TFCHAR, in index order; each begins at
//                 the offset of its index entry
//
// Writing stores the index with the offsets still unknown, then each character, then patches
// each entry's offset in place. Reading checks the header, the count against the file's length,
// every offset (inside the file, after the index, each character's code equal to its entry's)
// before it reads, and refuses the whole file on the first fault.
#pragma once
#include <afx.h>

class TYPEFACE;

// Writes the face's characters into the file (the face's index is made anew); 1 on success.
int WriteFaceFile(TYPEFACE* face, CFile* file);
int WriteFaceFile(TYPEFACE* face, const char* path);

// Reads a face file into a face-file face: its em scale, its index and its characters replace
// what the face held. 1 on success; 0 with the reason in error (when given) and the face
// unchanged.
int ReadFaceFile(TYPEFACE* face, CFile* file, CString* error = nullptr);
// The face's file as FaceNameToFacFile finds it; a name that would leave the face directory (a
// folder separator, a drive or "..") is refused.
int LoadFaceFile(TYPEFACE* face, CString* error = nullptr);
