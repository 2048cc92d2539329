/*
 * Checks the register images that the decoder, encoder and Corvane classes keep, mostly without a
 * port: a test sets a standard, sync, format or mode and compares exact register values. One test
 * sends registers through an engine to the simulated box, and another stores and reloads devices
 * through an archive. Corvane objects start from an image they share, which SetStandard changes,
 * so the tests that switch it to standard 1 set it back to 0 for those that follow.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Corvane.h"
#include "Decoder.h"
#include "Encoder7125.h"
#include "Encoder7185.h"
#include "Kestor.h"
#include "afx.h"
#include "BoxFixture.h"

namespace {

// The 17 registers are 0x02 to 0x12, at 4 bytes each, which makes the size 68.
TEST(Decoder, DefaultsAndStandardChangeKeepsEdits) {
    Decoder d(0);
    EXPECT_EQ(d.GetCount(), 17);
    EXPECT_EQ(d.GetSize(), 68);
    EXPECT_EQ(d.Get(0x08), 0x48u);
    EXPECT_EQ(d.Get(0x09), 0x1Cu);
    // An edit to a register that the standard does not govern; it has to survive the change below.
    d.Set(0x0B, 0x50);
    Decoder before(d);
    d.SetStandard(1);
    EXPECT_EQ(d.GetStandard(), 1);
    for (int r = 0x02; r <= 0x12; ++r) {
        if (r == 0x08)
            EXPECT_EQ(d.Get(r), 0x08u);
        else if (r == 0x09)
            EXPECT_EQ(d.Get(r), 0x1Au);
        else
            EXPECT_EQ(d.Get(r), before.Get(r)) << r;
    }
    // Setting the standard that is already set must change nothing.
    Decoder same(d);
    d.SetStandard(1);
    EXPECT_TRUE(d.IsEqual(same));
    // A standard of 7 gives the same defaults as 1.
    EXPECT_TRUE(Decoder(1).IsEqual(Decoder::GetDefaults(7)));
}

// The sync asked for is remembered while the input is off: sync 0 reads as 2 in the low bits of
// register 0x08 during that time and as 0 again once format 0 brings the input back.
TEST(Decoder, InputOffChangesWhatTheSyncMeans) {
    Decoder d(0);
    d.SetSync(0);
    d.SetFormat(2);
    EXPECT_EQ(d.Get(0x08) & 7u, 4u | 2u);  // input off, sync applied as 1
    d.SetFormat(0);
    EXPECT_EQ(d.Get(0x08) & 7u, 0u);
    EXPECT_EQ(d.Get(0x09), 0x1Au);
    EXPECT_EQ(d.Get(0x02) & 7u, 3u);
    d.SetFormat(1);
    EXPECT_EQ(d.Get(0x09), 0x9Au);
    EXPECT_EQ(d.Get(0x0E), 0x8Bu);
    EXPECT_EQ(d.Get(0x02) & 7u, 4u);
    // With the input on, sync 1 gives the same 2 in these bits that input off forced, and sync 2
    // gives 0 like sync 0.
    d.SetSync(1);
    EXPECT_EQ(d.Get(0x08) & 3u, 2u);
    d.SetSync(2);
    EXPECT_EQ(d.Get(0x08) & 3u, 0u);
}

TEST(Encoder7125, SyncFormatAndColourBars) {
    Encoder7125 e(1);
    e.SetSync(2);
    EXPECT_EQ(e.Get(0x6B), 0x80u);
    EXPECT_EQ(e.Get(0x6C), 0x94u);
    EXPECT_EQ(e.Get(0x6D), 0xDCu);
    e.SetSync(0);
    EXPECT_EQ(e.Get(0x6B), 0xA0u);
    EXPECT_EQ(e.Get(0x6C), 0xABu);
    EXPECT_EQ(e.Get(0x6D), 0xC0u);
    // Format 2 clears bit 7 of register 0x62 (0xCB to 0x4B) and sets bit 4 of 0x6B (0xA0 to 0xB0);
    // format 0 undoes both.
    e.SetFormat(2);
    EXPECT_EQ(e.Get(0x62), 0x4Bu);
    EXPECT_EQ(e.Get(0x6B), 0xB0u);
    e.SetFormat(0);
    EXPECT_EQ(e.Get(0x62), 0xCBu);
    EXPECT_EQ(e.Get(0x6B), 0xA0u);
    // Colour bars are bit 7 of register 0x3A: 0x2B becomes 0xAB and back, with the other bits
    // kept.
    e.SetColorBars(1);
    EXPECT_EQ(e.Get(0x3A), 0xABu);
    e.SetColorBars(0);
    EXPECT_EQ(e.Get(0x3A), 0x2Bu);
    // NTSC keeps register 0x6B bit 4 whatever the format.
    Encoder7125 n(0);
    n.SetFormat(2);
    EXPECT_EQ(n.Get(0x6B), 0xA0u);
    EXPECT_EQ(n.Get(0x6C), 0x9Bu);
}

// A register is replaced on a change of standard only where the two default tables differ, so an
// edit elsewhere is kept.
TEST(Encoder7125, StandardChangeTakesOnlyTheDifferingDefaults) {
    Encoder7125 e(0);
    e.Set(0x3A, 0xAB);  // colour bars on: both tables agree, so it stays
    e.SetStandard(1);
    EXPECT_EQ(e.Get(0x3A), 0xABu);
    EXPECT_EQ(e.Get(0x63), 0xCBu);
    EXPECT_EQ(e.Get(0x7C), 0x12u);
}

TEST(Encoder7185, PalTableAndFormat) {
    Encoder7185 e(1);
    EXPECT_EQ(e.GetStandard(), 1);
    EXPECT_EQ(e.Get(0x45), 0x52u);
    EXPECT_EQ(e.Get(0x7D), 0x12u);
    EXPECT_EQ(e.Get(0x61), 0x0Eu);
    e.SetFormat(0);
    EXPECT_EQ(e.Get(0x61), 0x0Eu);
    // Only bit 3 goes, 0x0E to 0x06; format 0 above left the register as it was.
    e.SetFormat(2);
    EXPECT_EQ(e.Get(0x61), 0x06u);
    e.SetSync(2);
    EXPECT_EQ(e.GetSync(), 2);
    EXPECT_EQ(e.Get(0x6B), 0x91u);
}

// Stores an object and loads it again through the framework archive.
template <typename T>
std::unique_ptr<T> RoundTrip(T& object) {
    CMemFile file;
    {
        // The inner block matters: the archive buffers its output and flushes it when destroyed,
        // so it must end before the file is rewound and read.
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
    }
    file.SeekToBegin();
    auto loaded = std::make_unique<T>();
    // Loading goes into a newly made object, so whatever matches afterwards came from the file.
    CArchive ar(&file, CArchive::load);
    loaded->Serialize(ar);
    return loaded;
}

TEST(KestorDevice, SerializedDevicesCompareEqual) {
    Decoder d(1);
    d.SetFormat(2);
    d.Set(0x10, 0x33);
    auto back = RoundTrip(d);
    EXPECT_TRUE(back->IsEqual(d));
    EXPECT_EQ(back->GetFormat(), 2);
    EXPECT_EQ(back->GetStandard(), 1);

    Corvane c;
    c.SetGraphicLevel(77);
    c.SetStandard(1);
    auto cback = RoundTrip(c);
    EXPECT_TRUE(cback->IsEqual(c));
    EXPECT_EQ(cback->m_fields.graphicLevel, 77);
    Corvane().SetStandard(0);  // put the shared image back

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        Encoder7125 e(0);
        e.Serialize(ar);
    }
    // Fixes the stored layout at 68 values of 4 bytes plus 16 bytes, 288 in all; a change here
    // means that data stored earlier no longer loads the same way. The length is taken after the
    // block, when the archive has been flushed.
    EXPECT_EQ(file.GetLength(), 16u + 68u * 4u);
}

TEST(KestorDevice, WriteRegisterGoesToItsChip) {
    kavlo::test::TempRoot root;
    kavlo::test::HeldClock clock;
    auto box = std::make_shared<devices::Box>();
    plat::AttachPortIo(0x378, box);
    box->Configure(5000);
    {
        // The engine lives in an inner block so that it is destroyed while the box is still
        // attached; the port is detached only after that.
        KestorHardware engine(0, 0);
        Decoder d(0);
        d.WriteRegister(&engine, 0x09, 0x1C);
        Encoder7125 e(0);
        e.WriteRegister(&engine, 0x7C, 0x22);
        Corvane c;
        c.WriteRegister(&engine, 21, 0x280);
        EXPECT_EQ(box->DecoderRegister(0x09), 0x1C);
        EXPECT_EQ(box->EncoderRegister(0x7C), 0x22);
        EXPECT_EQ(box->MixerRegister(21), 0x280);
    }
    plat::AttachPortIo(0x378, nullptr);
}

TEST(Corvane, DefaultsAndWindows) {
    Corvane pal(0);
    pal.SetStandard(1);
    // Points into pal's own registers, so the checks on r further down still read pal, even after
    // the shared image has gone back and ntsc has been made.
    const DWORD* r = pal.GetRegisters();
    EXPECT_EQ(r[9], 141u);
    EXPECT_EQ(r[11], 20u);
    EXPECT_EQ(r[8], 853u);
    EXPECT_EQ(r[10], 590u);
    // The shared image moved with it, and moves back.
    EXPECT_EQ(Corvane().GetRegisters()[10], 590u);
    Corvane(0).SetStandard(0);
    Corvane ntsc;
    EXPECT_EQ(ntsc.GetRegisters()[10], 498u);
    EXPECT_EQ(ntsc.GetCount(), 48);
    EXPECT_EQ(ntsc.GetSize(), 192);
    EXPECT_EQ(ntsc.m_fields.keyGainHigh << 8 | ntsc.m_fields.keyGainLow, 0xFF00);
    // Bits 2, 3, 7, 8 and 9, which is 908.
    EXPECT_EQ(r[17], 1u << 2 | 1u << 3 | 1u << 7 | 3u << 8);
    EXPECT_EQ(r[15], 0u);
    EXPECT_EQ(r[33], 1024u >> 2);
    EXPECT_EQ(r[39], 1024u >> 2);
    EXPECT_EQ(r[42], 1u << 8);
    EXPECT_EQ(r[47], 1u);
}

// Every field set here should differ from its value in an empty Fields, or a field that Pack or
// Unpack leaves out would go unnoticed.
TEST(Corvane, PackUnpackRoundTripsEveryField) {
    Corvane c(0);
    Corvane::Fields& f = c.m_fields;
    f.a1 = 1;
    f.d0 = 17;
    f.keyOffset = 0x1FF;
    f.inputSelectS = 1;
    f.inputSelectT = 0;
    f.inputPresent = 0;
    f.endLevel = 200;
    f.endLevelEnable = 1;
    f.constantAlpha = 2;
    f.invert = 1;
    f.sourceR = 4;
    f.o2 = 1023;
    f.keyMode = 1;
    f.invertKey = 2;
    // Mixes signs and sizes within 12 signed bits: even entries run from 2047 down to 1271, odd
    // ones from -104 to -904.
    for (int i = 0; i < 10; ++i)
        f.coef[i] = (i & 1) ? -4 - i * 100 : 2047 - i * 97;
    const Corvane::Fields kept = f;
    c.Pack();
    // f refers to c.m_fields, so this wipes the object's fields, and Unpack can restore them only
    // from the registers.
    f = Corvane::Fields{};
    c.Unpack();
    EXPECT_EQ(std::memcmp(&c.m_fields, &kept, sizeof kept), 0);
    EXPECT_EQ(c.GetRegisters()[17] >> 4 & 3u, 2u);  // input select 1 is stored as 2
}

// A coefficient is split: its upper 10 bits go to a register of its own and its low 2 bits to a
// shared one. -4 ends in binary 00, so register 32 holds 0x3FF and the low bits are 0; -1 ends in
// 11, which makes them 3.
TEST(Corvane, NegativeCoefficientPacking) {
    Corvane c(0);
    c.m_fields.coef[0] = -4;
    c.Pack();
    EXPECT_EQ(c.GetRegisters()[32], 0x3FFu);
    EXPECT_EQ(c.GetRegisters()[45] & 3u, 0u);
    c.m_fields.coef[0] = -1;
    c.Pack();
    EXPECT_EQ(c.GetRegisters()[45] & 3u, 3u);
}

// The steps build on one another, since mode, sync and format together decide the fields. Review
// turns the graphic level from 128 to 0 although the mode is unchanged, and going live with
// graphic only brings back 128 but keeps constantAlpha at 1.
TEST(Corvane, ModeFollowsSyncAndFormat) {
    Corvane c(0);
    c.SetMode(KR_GRAPHIC_OVER_VIDEO);
    EXPECT_EQ(c.GetGraphicLevel(), 128);
    EXPECT_EQ(c.m_fields.constantAlpha, 0);
    c.SetSync(KR_REVIEW);
    EXPECT_EQ(c.GetGraphicLevel(), 0);
    EXPECT_EQ(c.m_fields.constantAlpha, 1);
    c.SetSync(KR_LIVE);
    c.SetMode(KR_GRAPHIC_ONLY);
    EXPECT_EQ(c.GetGraphicLevel(), 128);
    EXPECT_EQ(c.m_fields.constantAlpha, 1);
    c.SetFormat(KR_INPUT_OFF);
    EXPECT_EQ(c.m_fields.inputPresent, 0);
    EXPECT_EQ(c.m_fields.inputSelectT, 1);
    EXPECT_EQ(c.m_fields.sourceP, 4);
    // The keyer is enabled while the input is off; bringing the input back afterwards must still
    // move sourceP from 4 to 5.
    c.EnableChromaKeyer();
    EXPECT_EQ(c.GetRegisters()[22], 0x44u);
    c.SetFormat(KR_INPUT_1);
    EXPECT_EQ(c.m_fields.sourceP, 5);
    EXPECT_EQ(c.m_fields.sourceR, 2);
}

TEST(Corvane, PositionMovesTheWindowWithItsSoftEdge) {
    Corvane c(0);
    // The untouched default window, the base for all the checks below, those on m included.
    const CRect w = c.GetWindow();
    c.SetPosition(0, 0, 1);
    EXPECT_EQ(c.m_fields.windowLeft, w.left);
    EXPECT_EQ(c.m_fields.windowBottom, w.bottom);
    // Softness 17: a margin of 16 around a full-screen window.
    c.m_fields.keyGainHigh = 0x0F;
    // The gain is now 0x0F00, and the default 0xFF00 is 17 times that; at the default the window
    // above had no margin.
    c.m_fields.keyGainLow = 0;
    c.Pack();
    c.SetPosition(0, 0, 1);
    EXPECT_EQ(c.m_fields.windowLeft, w.left - 16);
    EXPECT_EQ(c.m_fields.windowTop, w.top - 16);
    EXPECT_EQ(c.m_fields.windowRight, w.right + 16);
    EXPECT_EQ(c.m_fields.windowBottom, w.bottom + 16);
    // A graphic moved right by 100 starts 100 in, shrunk by the margin; its other edges stay hidden.
    Corvane m(0);
    m.SetPosition(-100, 0, 1);
    EXPECT_EQ(m.m_fields.windowLeft, w.left + 100);
    EXPECT_EQ(m.m_fields.windowRight, w.right);
    // Without replace the window only shrinks.
    m.SetPosition(50, 0, 0);
    // The left edge keeps the 100 from the call before, while the right edge comes in by 50.
    EXPECT_EQ(m.m_fields.windowLeft, w.left + 100);
    EXPECT_EQ(m.m_fields.windowRight, w.right - 50);
}

}  // namespace
