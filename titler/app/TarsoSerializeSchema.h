// The 16-bit schema word in front of every versioned body.
#pragma once
#include <afx.h>

// Storing writes current and answers it. Loading answers the stored word; in an archive of a
// legacy document (build 0) nothing is read and 1 is answered. A stored word above current raises
// TARSO_EXCEPTION (code 0) with message 2098 naming the kind (string 1629 without an object,
// 1613 for a title document, else the object's class name), the document's version text and its
// build number (empty and 0 without a document).
int TarsoSerializeSchema(CArchive& ar, const CObject* object, int current);
