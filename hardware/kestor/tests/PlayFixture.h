// An opened box (a KestorPlus on the simulator behind LPT1) in a fresh root, with the clock held so
// that the box's fields move only when the test moves time. The video input is a flat grey unless
// a test gives another.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "EcpPort.h"
#include "KestorHardware.h"
#include "KestorPlus.h"
#include "devices/Box.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "plat/PortIo.h"

class PlayTest : public kavlo::test::HeldClockTest {
protected:
    static constexpr int kVideoLuma = 50;

    explicit PlayTest(KR_VIDEO_STANDARD standard = KR_NTSC) : box(std::make_shared<devices::Box>()) {
        plat::AttachPortIo(0x378, box);
        EcpPort::Get()->SetActive(0);
        kestor = std::make_unique<KestorPlus>(standard, KR_INPUT_1);
        kestor->SetParallelPort(0x378, "LPT1");
        EXPECT_EQ(kestor->Open(1), 1);
        SetFlatVideo(kVideoLuma, 128, 128);
    }
    ~PlayTest() override {
        kestor.reset();
        plat::AttachPortIo(0x378, nullptr);
    }

    KestorHardware& Hw() { return kestor->GetHardware(); }

    void SetFlatVideo(int y, int cb, int cr) {
        box->SetVideoInput([y, cb, cr](uint64_t, int, int width, uint8_t* luma, uint8_t* chroma) {
            for (int x = 0; x < width; ++x) {
                luma[x] = static_cast<uint8_t>(y);
                chroma[x] = static_cast<uint8_t>(x & 1 ? cr : cb);
            }
        });
    }

    // A 24-bit picture of the frame size written to display memory as Y, Cb, Cr bytes.
    void WriteGraphic(const std::function<int(int x, int line)>& luma) {
        const int h = kestor->GetHeight();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 720;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        std::vector<unsigned char> bits(size_t(720) * size_t(h) * 3);
        for (int line = 0; line < h; ++line)
            for (int x = 0; x < 720; ++x) {
                unsigned char* p = &bits[(size_t(h - 1 - line) * 720 + size_t(x)) * 3];
                p[0] = static_cast<unsigned char>(luma(x, line));
                p[1] = p[2] = 128;
            }
        ASSERT_EQ(kestor->WriteBitmap(&info, bits.data(), 0, KR_YUV, nullptr), 1);
    }

    // An 8-bit grey mask written to the alpha plane.
    void WriteAlphaMask(const std::function<int(int x, int line)>& level) {
        const int h = kestor->GetHeight();
        std::vector<unsigned char> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = 720;
        info->bmiHeader.biHeight = h;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = 8;
        info->bmiHeader.biClrUsed = 256;
        for (int i = 0; i < 256; ++i)
            info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        std::vector<unsigned char> bits(size_t(720) * size_t(h));
        for (int line = 0; line < h; ++line)
            for (int x = 0; x < 720; ++x)
                bits[size_t(h - 1 - line) * 720 + size_t(x)] = static_cast<unsigned char>(level(x, line));
        ASSERT_EQ(kestor->WriteAlpha(info, bits.data(), 0, nullptr), 1);
    }

    // The index in the loaded list of the field the box shows now, or -1.
    int FieldIndex() {
        const uint32_t at = box->CurrentField();
        const FieldListBuilder& list = Hw().m_fieldList;
        for (int i = 0; i < list.GetFieldCount(); ++i)
            if (static_cast<uint32_t>(list.GetFieldStart(i)) == at)
                return i;
        return -1;
    }

    // Moves time on until the box shows that field of the list.
    void PlayTo(int index) {
        for (int ms = 0; ms < 20000 && FieldIndex() != index; ++ms)
            plat::Clock::Advance(1);
        ASSERT_EQ(FieldIndex(), index);
    }

    int Luma(int line, int x) {
        uint8_t y[720], c[720];
        box->OutputLine(line, y, c);
        return y[x];
    }

    kavlo::test::TempRoot root;
    std::shared_ptr<devices::Box> box;
    std::unique_ptr<KestorPlus> kestor;
};
