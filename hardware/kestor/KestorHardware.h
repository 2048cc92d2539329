// The engine behind each box object: the port primitives and the wire protocol to the box
// (command packets in four handshakes, block writes and byte or nibble block reads, I2C, mixer
// registers, plane transfers, the status waits), the ECP switch-over, opening and closing the box
// with its FPGA images, the video settings against the register shadows of the box's decoder,
// encoder and mixer, and grabs and picture transfers through the box's memories.
#pragma once
#include <cstdint>

#include "afx.h"
#include "windows.h"
#include "Corvane.h"
#include "Decoder.h"
#include "Encoder7125.h"
#include "FieldListBuilder.h"
#include "Kestor.h"
#include "model/Dib.h"

class EcpPort;
class FramePlanes;

class KestorHardware : public CObject {
    DECLARE_SERIAL(KestorHardware)

public:
    using ProgressCallback = int (*)(double);

    KestorHardware();
    KestorHardware(int standard, int format);
    ~KestorHardware() override;
    void Serialize(CArchive& ar) override;

    static constexpr int kImageSize = 14751;

    // ---- port settings ----
    int SetParallelPort(int base, const char* deviceName);
    int GetParallelPort() const { return m_dataPort; }
    int GetParallelPortAddress(const char* deviceName);
    int GetFrameCaptureTime(int a, int b, int c, int d);
    int GetPortMode() const { return m_portMode; }
    void SetPortMode(int mode);

    // ---- opening and closing ----
    int OpenLptFile();
    int CloseLptFile();
    int Open(int claim);
    int Close();
    int IsOpen() const { return m_open; }
    int TestForKavlo400Mixer() const { return m_fieldPulseMask == 0x10; }
    int TryOpen();
    int InitEcp();
    void ProbePortMode();
    int TestMemory();
    int WaitForFieldPulse();
    void InitBox();
    void ResetShadows();
    void ResetAndSendAll();

    // ---- FPGA images ----
    int GetBaseImageId() const { return m_standard ? 5001 : 5000; }
    int GetSamplingImageId() const { return m_standard ? 5003 : 5002; }
    int GetStreamingImageId() const { return m_ecpInUse ? 5004 : 5005; }
    int GetImageFor(int context) const;
    int GetLoadedImage() const { return m_imageId; }
    int EnsureImage(int context);
    int DownloadRbf(int id);
    void DownloadImage(const uint8_t* bytes, int count);
    int DownloadRbfFile(const char* path);
    int LoadRbfFile(const char* path, int ecp);
    int SetStreamingMode(int streamMode);
    void SetImagePath(const char* path) { m_imagePath = path ? path : ""; }

    // ---- video settings ----
    int GetVideoStandard() const { return m_standard; }
    int GetVideoFormat() const { return m_format; }
    int GetVideoMode() const { return m_mode; }
    int GetVideoSync() const { return m_sync; }
    int SetVideoStandard(int standard);
    int SetVideoFormat(int format);
    int SetVideoMode(int mode);
    int SetVideoSync(int sync);
    int SetGraphicFade(int level);
    int SetImageFade(int level);
    int SetPosition(int x, int y);
    int SetEncoderBars(int on);
    int SendEncoderCommand(int subaddress, int value);
    int SendDecoderCommand(int subaddress, int value);
    void SendDecoder(const Decoder& device, int sendAll);
    void SendEncoder(const Encoder7125& device, int sendAll);
    void SendMixer(const Corvane& device, int sendAll);
    // A default mixer image of this box's standard and format in the given mode.
    Corvane DefaultMixer(int mode) const;

    // ---- grabs and transfers ----
    int GrabFrame(int wait, int lineDoubling);
    int GrabPicon(int wait);
    int WaitGrab();
    int ReadBitmap(Dib& picture, int scale, int space, ProgressCallback progress, int resampler);
    int WriteBitmap(const Dib& picture, int scale, int space, ProgressCallback progress);
    int WriteAlpha(const Dib& mask, int scale, ProgressCallback progress);
    int SetAlpha(int level);
    void LoadFieldList(const FieldListBuilder& builder);
    void WriteFramePlanes(const FramePlanes& planes, int mask);
    void ReadFramePlanes(FramePlanes& planes, int mask);
    int BeginMemoryAccess();
    void EndMemoryAccess(int level);
    int GetOverlay() const { return m_overlay; }
    void SetOverlay(int on);

    // ---- primitives ----
    void SendPacket(int command, int p1, int p2);
    void WriteBlock(const uint8_t* bytes, int count, int stride);
    void ReadBlock(uint8_t* buffer, int count, int stride);
    // ReadBlock's fast handshakes as runs of port steps; *control is the control shadow.
    void ReadBlockRuns(uint8_t* buffer, int count, int stride, int mode, uint32_t* control);
    void SendI2C(int address, int subaddress, int value);
    void SendI2CByte(int byte);
    void WriteMixerRegister(int reg, int value);
    void WritePlane(int plane, const uint8_t* bytes, int count, int stride, int fieldList);
    void ReadPlane(int plane, uint8_t* buffer, int count, int stride, int fieldList);
    static int PlaneCode(int plane);
    void SetDisplayMode(int mode);
    int FrameWait(int fields);
    int WaitStatusToggles(int mask);
    void WriteEcr(int value);
    int ReadEcr();
    void ResetControl();
    int SettleDataPort();

    // ---- ECP ----
    void SetEcpMode(int on) { m_ecpInUse = on; }
    int IsEcp() const { return m_open && m_ecpInUse; }
    int GetParallelPortType();

    // ---- errors and sizes ----
    int GetErrorCode() const { return m_errorCode; }
    void SetErrorCode(int code) { m_errorCode = code; }
    // The text of the error code from the library's string table, or "Kestor error". The text of
    // a code stays valid for the life of the process: a later call does not overwrite it.
    const char* GetErrorString() const;
    static const char* ErrorText(int code);
    int GetWidth() const { return 720; }
    int GetHeight() const { return m_standard ? 572 : 480; }
    int GetPiconWidth() const { return GetWidth() / 4; }
    int GetPiconHeight() const { return GetHeight() / 4; }
    int FramesPerSecond() const { return m_standard ? 25 : 30; }

    // Port addresses: base, base + 1, base + 2, base + 0x402.
    uint16_t m_dataPort = 0x378;
    uint16_t m_statusPort = 0x379;
    uint16_t m_controlPort = 0x37A;
    uint16_t m_ecrPort = 0x77A;
    uint32_t m_control = 0;
    uint32_t m_initialControl = 0x0B;
    CString m_deviceName;
    int m_errorCode = KR_ERR_NONE;
    int m_mode = KR_VIDEO_ONLY;
    int m_standard = KR_NTSC;
    int m_format = KR_INPUT_1;
    int m_sync = KR_LIVE;
    int m_imageId = 0;
    CString m_imagePath;
    int m_open = 0;
    int m_savedEcr = 0xFF;
    int m_alphaSet = 0;
    int m_overlay = 0;
    DWORD m_grabStart = 0;
    bool m_grabPending = false;  // a grab was started and not yet waited for
    int m_grabStatusOk = 0;
    int m_grabFailed = 0;  // the last grab did not finish: reading it back fails
    int m_portMode = 1;
    int m_displayMode = 0;
    HANDLE m_lptHandle = INVALID_HANDLE_VALUE;
    Encoder7125 m_encoder;
    int m_encoderSendAll = 0;
    Decoder m_decoder;
    int m_decoderSendAll = 0;
    Corvane m_mixer;
    int m_mixerSendAll = 0;
    FieldListBuilder m_fieldList;
    int m_ecpInUse = 0;
    EcpPort* m_ecp = nullptr;
    uint32_t m_fieldPulseMask = 0x80;
    // When FrameWait last saw the field pulse rise (its tick count, at the latest; 0: not yet).
    DWORD m_lastPulse = 0;
    ProgressCallback m_progress = nullptr;

private:
    int Grab(int kind, int wait, int lineDoubling);
    int GrabSamplingPicon(int wait);
    int ScaleInto(Dib& destination, Dib& source, ProgressCallback progress, int mode);
    void LoadStill(int kind, int lineDoubling, int x, int y);
    void OutData(int value);
    void OutControl(int value);
    // A control change; the slow modes drive the data lines again after it, with `data`.
    void OutControlThenData(int value, bool slow, int data);
    int InStatus();
    int InData();
    bool EcpActive() const;
};
