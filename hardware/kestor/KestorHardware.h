// The engine behind each box object: the port primitives and the wire protocol to the box
// (command packets in four handshakes, block writes and byte or nibble block reads, I2C, mixer
// registers, plane transfers, the status waits), the ECP switch-over, and the register shadows of
// the box's decoder, encoder and mixer with the field list the box plays.
#pragma once
#include <cstdint>

#include "afx.h"
#include "Corvane.h"
#include "Decoder.h"
#include "Encoder7125.h"
#include "FieldListBuilder.h"
#include "Kestor.h"

class EcpPort;

class KestorHardware : public CObject {
    DECLARE_SERIAL(KestorHardware)

public:
    using ProgressCallback = int (*)(double);

    KestorHardware();
    KestorHardware(int standard, int format);
    ~KestorHardware() override;
    void Serialize(CArchive& ar) override;

    // ---- port settings ----
    int SetParallelPort(int base, const char* deviceName);
    int GetParallelPort() const { return m_dataPort; }
    int GetPortMode() const { return m_portMode; }
    void SetPortMode(int mode);

    // ---- primitives ----
    void SendPacket(int command, int p1, int p2);
    void WriteBlock(const uint8_t* bytes, int count, int stride);
    void ReadBlock(uint8_t* buffer, int count, int stride);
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
    int GetWidth() const { return 720; }
    int GetHeight() const { return m_standard ? 572 : 480; }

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
    int m_portMode = 1;
    int m_displayMode = 0;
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
    ProgressCallback m_progress = nullptr;

private:
    void OutData(int value);
    void OutControl(int value);
    int InStatus();
    int InData();
    bool EcpActive() const;
};
