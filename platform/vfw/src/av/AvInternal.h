// The platform's own codecs share this: the compressing side of a code that the platform also
// decodes (Motion JPEG), and the driver of whole uncompressed frames.
#pragma once
#include "vfw.h"

namespace vfw_av {

// Whether frames of the code can be made here, not only read.
bool CanCompress(DWORD handler);

// A compressing instance of such a code: what the compressor messages do with it.
class Encoder;
Encoder* OpenEncoder(DWORD handler);
void CloseEncoder(Encoder* encoder);
// The compressor messages (ICM_COMPRESS_QUERY ... ICM_COMPRESS_END, the quality messages, the
// information record); ICERR_UNSUPPORTED for the others.
LRESULT EncoderMessage(Encoder* encoder, UINT msg, LPARAM l1, LPARAM l2);

// The driver of whole frames ('DIB '): any picture of 24 or 32 bits as 24-bit rows, unchanged.
LRESULT CALLBACK FullFramesProc(DWORD_PTR id, HDRVR hdrvr, UINT msg, LPARAM l1, LPARAM l2);
inline constexpr DWORD kFullFramesCode = mmioFOURCC('D', 'I', 'B', ' ');

}  // namespace vfw_av
