// The library's small driver for an extended capabilities port: ECR detection, switching between
// byte mode and ECP FIFO mode, transfer direction, and packets and blocks through the FIFOs. One
// object per process; the base and register shadows are shared by every engine (one port, one box).
#pragma once
#include <cstdint>

class EcpPort {
public:
    static EcpPort* Get();
    static void SetBase(uint16_t base);
    static void Release();

    int Detect();
    int CanEnterEcpMode();
    void SetActive(int on);
    int IsCapable() const { return m_capable; }
    int IsActive() const { return m_active; }

    void SendPacket(int command, int p1, int p2);
    void WriteBlock(const uint8_t* bytes, int count, int stride);
    void ReadBlock(uint8_t* buffer, int count, int stride);

    static void SetDirection(int forward, int write);
    static int IsFifoEmpty();
    static void ReadFifoByte();
    // Empties the receive FIFO. Gives up after kDrainLimit bytes or kDrainMs milliseconds of a
    // FIFO that keeps filling or whose empty bit never sets, and then answers 0.
    static int Drain();
    static uint8_t ReadStatus();

    static void SetBits(uint8_t& shadow, uint8_t mask, uint8_t value) {
        shadow = static_cast<uint8_t>((shadow & ~mask) | value);
    }
    static void ClearBits(uint8_t& shadow, uint8_t bits) { shadow = static_cast<uint8_t>(shadow & ~bits); }
    static void Out(uint16_t offset, uint8_t value);
    static uint8_t In(uint16_t offset);

    static constexpr int kDrainLimit = 0x10000;
    static constexpr unsigned kDrainMs = 100;

    static uint16_t s_base;
    static uint8_t s_ecr;
    static uint8_t s_status;
    static uint8_t s_control;

private:
    EcpPort();
    void SetMode(uint8_t mode) { SetBits(s_ecr, 0xE0, static_cast<uint8_t>(mode << 5)); }
    void WriteEcr() { Out(0x402, s_ecr); }
    uint8_t ReadEcr() { return s_ecr = In(0x402); }

    int m_capable = 0;
    int m_active = 0;
};
