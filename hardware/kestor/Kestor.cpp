/*
 * Passes each call on the box to the engine it owns, converting between the exported enumerations
 * and the engine's values and wrapping caller bitmaps as Dib objects. The constructor creates the
 * engine and a mutex, and both live as long as the facade. The forwarding methods do not take the
 * mutex themselves: threads sharing a box must call Lock before a group of calls and Unlock after
 * it.
 */
#include "Kestor.h"

#include "KestorHardware.h"
#include "afxmt.h"

// The mutex starts unowned, so the first Lock from any thread gets it at once, and it has no name,
// so other processes cannot share it.
Kestor::Kestor(KR_VIDEO_STANDARD standard, KR_VIDEO_FORMAT format)
    : m_pMutex(new CMutex(FALSE, NULL)), m_pHardware(new KestorHardware(standard, format)) {}

// Both objects belong to this facade alone, as copying is deleted. Other threads must have
// finished with the box by now, since the mutex goes too.
Kestor::~Kestor() {
    delete m_pHardware;  // closes an open box
    delete m_pMutex;
}

int Kestor::SetVideoStandard(KR_VIDEO_STANDARD standard) { return m_pHardware->SetVideoStandard(standard); }
// The enumerations have a fixed int type, so the cast keeps even a value that has no name; a
// switch on the result needs a default.
KR_VIDEO_STANDARD Kestor::GetVideoStandard() { return static_cast<KR_VIDEO_STANDARD>(m_pHardware->GetVideoStandard()); }
int Kestor::SetVideoFormat(KR_VIDEO_FORMAT format) { return m_pHardware->SetVideoFormat(format); }
KR_VIDEO_FORMAT Kestor::GetVideoFormat() { return static_cast<KR_VIDEO_FORMAT>(m_pHardware->GetVideoFormat()); }
int Kestor::SetVideoMode(KR_VIDEO_MODE mode) { return m_pHardware->SetVideoMode(mode); }
KR_VIDEO_MODE Kestor::GetVideoMode() { return static_cast<KR_VIDEO_MODE>(m_pHardware->GetVideoMode()); }
int Kestor::SetVideoSync(KR_VIDEO_SYNC sync) { return m_pHardware->SetVideoSync(sync); }
KR_VIDEO_SYNC Kestor::GetVideoSync() { return static_cast<KR_VIDEO_SYNC>(m_pHardware->GetVideoSync()); }
int Kestor::SetParallelPort(unsigned short port, const char* name) { return m_pHardware->SetParallelPort(port, name); }
// The cast keeps the low 16 bits only: 0x378 comes through unchanged.
unsigned short Kestor::GetParallelPort() { return static_cast<unsigned short>(m_pHardware->GetParallelPort()); }
int Kestor::GetParallelPortAddress(const char* name) { return m_pHardware->GetParallelPortAddress(name); }
int Kestor::Open(int claimLpt) { return m_pHardware->Open(claimLpt); }
int Kestor::Close() { return m_pHardware->Close(); }
int Kestor::GetErrorCode() { return m_pHardware->GetErrorCode(); }
const char* Kestor::GetErrorString() { return m_pHardware->GetErrorString(); }
int Kestor::GetWidth() { return m_pHardware->GetWidth(); }
int Kestor::GetHeight() { return m_pHardware->GetHeight(); }
int Kestor::GetPiconWidth() { return m_pHardware->GetPiconWidth(); }
int Kestor::GetPiconHeight() { return m_pHardware->GetPiconHeight(); }
int Kestor::GrabFrame(int wait, int singleField) { return m_pHardware->GrabFrame(wait, singleField); }
int Kestor::GrabPicon(int wait) { return m_pHardware->GrabPicon(wait); }

// The Dib lasts only for this call, but info and bits must stay valid throughout it, including
// while progress runs.
int Kestor::ReadBitmap(BITMAPINFO* info, unsigned char* bits, int scale, KR_COLOR_SPACE space, KR_PROGRESS progress) {
    Dib picture(info, bits);  // looks at the caller's memory
    return m_pHardware->ReadBitmap(picture, scale, space, progress, 2);
}

int Kestor::WriteBitmap(BITMAPINFO* info, unsigned char* bits, int scale, KR_COLOR_SPACE space, KR_PROGRESS progress) {
    Dib picture(info, bits);
    return m_pHardware->WriteBitmap(picture, scale, space, progress);
}

int Kestor::WriteAlpha(BITMAPINFO* info, unsigned char* bits, int scale, KR_PROGRESS progress) {
    Dib mask(info, bits);
    return m_pHardware->WriteAlpha(mask, scale, progress);
}

int Kestor::SetAlpha(int level) { return m_pHardware->SetAlpha(level); }
int Kestor::SetGraphicFade(int level) { return m_pHardware->SetGraphicFade(level); }
int Kestor::SetImageFade(int level) { return m_pHardware->SetImageFade(level); }
int Kestor::SetPosition(int x, int y) { return m_pHardware->SetPosition(x, y); }
int Kestor::SetEncoderBars(int on) { return m_pHardware->SetEncoderBars(on); }
int Kestor::SendEncoderCommand(int subaddress, int value) { return m_pHardware->SendEncoderCommand(subaddress, value); }
int Kestor::SendDecoderCommand(int subaddress, int value) { return m_pHardware->SendDecoderCommand(subaddress, value); }
void Kestor::SetEcpMode(int on) { m_pHardware->SetEcpMode(on); }
int Kestor::IsEcp() { return m_pHardware->IsEcp(); }
int Kestor::TestForKavlo400Mixer() { return m_pHardware->TestForKavlo400Mixer(); }

// The named values are not contiguous: 3 is unused and KR_NOT_OPEN is 4, so a table indexed by the
// result needs five entries.
KR_PARALLEL_PORT_TYPE Kestor::GetParallelPortType() {
    return static_cast<KR_PARALLEL_PORT_TYPE>(m_pHardware->GetParallelPortType());
}

// Waits without a time limit. A thread that already holds the mutex may lock it again, but must
// then call Unlock once for each Lock, from that same thread.
int Kestor::Lock() { return m_pMutex->Lock(INFINITE); }
int Kestor::Unlock() { return m_pMutex->Unlock(); }
