/*
 * Gives the base kind its runtime class and a Draw that draws nothing.
 */
#include "media/MediaFile.h"

IMPLEMENT_DYNCREATE(MediaFile, RefObject)

BOOL MediaFile::Draw(CDC*, const RECT&, Timecode) { return FALSE; }
