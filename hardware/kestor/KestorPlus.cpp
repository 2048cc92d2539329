/*
 * Gives callers direct reach into the engine behind a box, mostly by passing calls straight to
 * m_pHardware. The keyer calls build a local Corvane from the engine's m_mixer, change it and hand
 * it to SendMixer, so the new settings go out on top of the present ones. The streaming calls send
 * pairs of command 2 packets whose value carries the video standard from StreamBase.
 */
#include "KestorPlus.h"

#include "ChromaKeyer.h"
#include "EcpPort.h"
#include "KestorHardware.h"
#include "windows.h"
#include <conio.h>

KestorPlus::KestorPlus(KR_VIDEO_STANDARD standard, KR_VIDEO_FORMAT format) : Kestor(standard, format) {}

KestorHardware& KestorPlus::GetHardware() { return *m_pHardware; }

int KestorPlus::ReadDib(Dib& picture, int scale, KR_COLOR_SPACE space, KR_PROGRESS progress) {
    return m_pHardware->ReadBitmap(picture, scale, space, progress, 2);
}

int KestorPlus::WriteDib(const Dib& picture, int scale, KR_COLOR_SPACE space, KR_PROGRESS progress) {
    return m_pHardware->WriteBitmap(picture, scale, space, progress);
}

int KestorPlus::WriteAlpha(const Dib& mask, int scale, KR_PROGRESS progress) {
    return m_pHardware->WriteAlpha(mask, scale, progress);
}

int KestorPlus::EnableChromaKeyer() {
    Corvane mixer(m_pHardware->m_mixer);
    mixer.EnableChromaKeyer();
    m_pHardware->SendMixer(mixer, 0);
    return 1;
}

// The keyer writes its coefficients into the local mixer; nothing reaches the box until SendMixer.
int KestorPlus::SetChromaKeyValues(ChromaKeyer& keyer) {
    Corvane mixer(m_pHardware->m_mixer);
    keyer.SetCorvaneValues(mixer);
    m_pHardware->SendMixer(mixer, 0);
    return 1;
}

// Leaves the source selects alone: only the coefficients go back to neutral.
int KestorPlus::DisableChromaKeyer() {
    Corvane mixer(m_pHardware->m_mixer);
    mixer.SetKeyDefaults();
    m_pHardware->SendMixer(mixer, 0);
    return 1;
}

int KestorPlus::FramesPerSecond() { return m_pHardware->FramesPerSecond(); }
int KestorPlus::FrameWait(int fields) { return m_pHardware->FrameWait(fields); }

// The streaming images take the standard in bit 4 of their operations.
int KestorPlus::StreamBase() { return m_pHardware->GetVideoStandard() == KR_NTSC ? 16 : 0; }

// Sends two operations, then waits for a status line to fall: 0x20 under ECP, otherwise 0x40. With
// KR_NTSC and image 5005 loaded the values are 20 and 18; with another image, 30 and 18. The
// result is the control byte even after a time-out, so a caller can't tell the two apart.
unsigned char KestorPlus::RestartStreaming() {
    const int b = StreamBase();
    const bool ecp = m_pHardware->m_ecpInUse;
    const int mask = ecp ? 0x20 : 0x40;
    m_pHardware->SendPacket(2, 0, b | (m_pHardware->GetLoadedImage() == 5005 ? 4 : 14));
    m_pHardware->SendPacket(2, 0, b | 2);
    const DWORD start = GetTickCount();
    for (;;) {
        const int status = ecp ? EcpPort::ReadStatus() : _inp(static_cast<unsigned short>(m_pHardware->m_statusPort));
        if (!(status & mask))
            break;
        // The unsigned difference stays right when the tick count wraps past zero.
        if (GetTickCount() - start > 500) {
            // Says so and goes on; a headless run gets the box answered by the platform.
            MessageBoxA(NULL, "Stroke not low", NULL, MB_OK);
            break;
        }
    }
    return GetControlByte();
}

// Control bytes lie between 0 and 255, so -1 can't be mistaken for one.
int KestorPlus::SetStreamingMode(int mode) {
    if (!m_pHardware->SetStreamingMode(mode))
        return -1;
    return GetControlByte();
}

// For KR_NTSC the values sent are 25 and then 18, otherwise 9 and 2.
int KestorPlus::SetNibbleStreaming() {
    const int b = StreamBase();
    m_pHardware->SendPacket(2, 0, b | 9);
    m_pHardware->SendPacket(2, 0, b | 2);
    return 1;
}

int KestorPlus::SetChewStreaming() {
    const int b = StreamBase();
    m_pHardware->SendPacket(2, 0, b | 6);
    m_pHardware->SendPacket(2, 0, b | 2);
    return 1;
}

int KestorPlus::GetFrameCaptureTime(int a, int b, int c, int d) { return m_pHardware->GetFrameCaptureTime(a, b, c, d); }
int KestorPlus::OpenLptFile() { return m_pHardware->OpenLptFile(); }
int KestorPlus::CloseLptFile() { return m_pHardware->CloseLptFile(); }
// The low byte of the control shadow, not a read of the port. SendPacket updates that shadow only
// when ECP is inactive.
unsigned char KestorPlus::GetControlByte() { return static_cast<unsigned char>(m_pHardware->m_control & 0xFF); }
int KestorPlus::OpenWithoutLptOpen() { return m_pHardware->Open(0); }
