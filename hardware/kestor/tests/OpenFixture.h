// A box simulator behind LPT1 in a fresh root on the virtual clock, still unconfigured, and an
// engine that has not opened it: the box learns its image only from what the engine downloads.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EcpPort.h"
#include "KestorHardware.h"
#include "KestorSettings.h"
#include "devices/Box.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/PortIo.h"

class OpenTest : public kavlo::test::HeldClockTest {
protected:
    explicit OpenTest(bool hasEcr = true, devices::Box::PulseLine line = devices::Box::PulseLine::Bit4)
        : box(std::make_shared<devices::Box>(hasEcr, line)) {
        plat::AttachPortIo(0x378, box);
        EcpPort::Get()->SetActive(0);
        engine = std::make_unique<KestorHardware>(0, 0);
    }
    ~OpenTest() override {
        engine.reset();
        plat::AttachPortIo(0x378, nullptr);
    }

    // Packets of one command byte since the last call of this.
    unsigned NewPackets(uint8_t command) {
        const unsigned now = box->PacketCount(command);
        const unsigned n = now - seen_[command];
        seen_[command] = now;
        return n;
    }
    void ForgetPackets() {
        for (int c = 0; c < 256; ++c)
            seen_[c] = box->PacketCount(static_cast<uint8_t>(c));
    }

    // Whether another program could claim the port now.
    static bool PortFree() {
        HANDLE h = CreateFileA("LPT1", GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(h);
        return true;
    }

    // The bytes of one of the library's images, from the resources.
    static std::vector<uint8_t> ImageBytes(int id) {
        HRSRC r = FindResourceA(AfxGetResourceHandle(), MAKEINTRESOURCE(id), "RBF");
        const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(AfxGetResourceHandle(), r)));
        return std::vector<uint8_t>(p, p + KestorHardware::kImageSize);
    }

    static void WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
        HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, NULL);
        CloseHandle(h);
    }

    kavlo::test::TempRoot root;
    std::shared_ptr<devices::Box> box;
    std::unique_ptr<KestorHardware> engine;

private:
    unsigned seen_[256] = {};
};
