#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "box_kit.h"
#include "devices/Box.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "plat/PortIo.h"

namespace {

using devices::Box;

class BoxLines : public kavlo::test::HeldClockTest {
protected:
    static void Packet(Box& box, uint8_t c, uint8_t p1, uint8_t p2, int bytes = 4) {
        box_kit::Packet(box, c, p1, p2, bytes);
    }

    // Changes of a status bit over a stretch of virtual time, reading once a millisecond.
    static int Changes(Box& box, uint8_t bit, int ms) {
        int changes = 0;
        uint8_t last = box.In(1) & bit;
        const uint64_t end = plat::Clock::PeekMs() + ms;
        while (plat::Clock::PeekMs() < end) {
            plat::Clock::Advance(1);
            const uint8_t now = box.In(1) & bit;
            changes += now != last;
            last = now;
        }
        return changes;
    }

    kavlo::test::TempRoot root;
};

TEST_F(BoxLines, TheBenchPutsABoxOnLpt1) {
    auto box = std::dynamic_pointer_cast<Box>(plat::PortIoAt(0x378));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->HasEcr());
    EXPECT_FALSE(box->IsConfigured());
    EXPECT_EQ(plat::PortIoAt(0x278), nullptr);
}

TEST_F(BoxLines, BenchChoosesTheRevisionAndThePort) {
    std::ofstream(root.Linux("bench.ini"), std::ios::trunc)
        << "[Ports]\r\nLPT1=\r\nLPT2=box\r\n[Box]\r\nECR=0\r\nPulse=7\r\n";
    plat::ResetPortIo();
    EXPECT_EQ(plat::PortIoAt(0x378), nullptr);
    auto box = std::dynamic_pointer_cast<Box>(plat::PortIoAt(0x278));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->HasEcr());
    EXPECT_EQ(box->In(0x402), 0xFF);
    EXPECT_EQ(box->In(0x400), 0xFF);
    box->Configure(5000);
    EXPECT_GE(Changes(*box, 0x80, 100), 5);
    EXPECT_EQ(Changes(*box, 0x10, 100), 0);
}

TEST_F(BoxLines, AnUnconfiguredBoxIgnoresPacketsAndTheInitPulseUnconfigures) {
    Box box;
    Packet(box, 4, 0x05, 0x55);
    EXPECT_EQ(box.PacketCount(4), 0u);
    EXPECT_EQ(box.In(1), 0);
    box.Configure(5000);
    Packet(box, 4, 0x05, 0x55);
    EXPECT_EQ(box.MixerRegister(5), 0x55);
    for (int i = 0; i < 4; ++i)
        box.Out(2, 0x0B);
    EXPECT_TRUE(box.IsConfigured());
    box.Out(2, 0x0F);
    EXPECT_FALSE(box.IsConfigured());
}

// A run of writes handed over at once leaves the box exactly as the same writes one at a time:
// block bytes in edge and pulse strobes (fast and slow), packets that start and end transfers
// inside the run, writes to other registers and a toggle that does not move the strobe line.
TEST_F(BoxLines, ARunOfWritesLeavesTheBoxAsOneWriteAtATime) {
    std::vector<plat::PortWrite> run;
    uint8_t control = 0x0F;
    bool pulses = false;
    auto packet = [&](uint8_t c, uint8_t p1, uint8_t p2) {
        const uint8_t s0 = control & ~8;
        const uint8_t all[4] = {c, p1, p2, 0};
        run.push_back({0, 0});
        run.push_back({2, s0});
        for (int i = 0; i < 4; ++i) {
            run.push_back({0, all[i]});
            if (pulses)
                run.push_back({2, uint8_t(s0 ^ 2)});
            run.push_back({2, uint8_t((i & 1) || pulses ? s0 : s0 ^ 2)});
        }
        run.push_back({2, uint8_t(s0 | 8)});
        control = s0 | 8;
    };
    auto bytes = [&](int count, int seed, bool edge, bool slow) {
        for (int i = 0; i < count; ++i) {
            const uint8_t b = uint8_t(i * 31 + seed);
            run.push_back({0, b});
            if (edge) {
                control ^= 2;
                run.push_back({2, control});
            } else {
                run.push_back({2, uint8_t(control ^ 2)});
                if (slow)
                    run.push_back({0, b});
                run.push_back({2, control});
            }
            if (slow)
                run.push_back({0, b});
        }
    };
    packet(2, 0, 0x06);
    packet(2, 0, 0x13);
    bytes(300, 1, true, false);
    run.push_back({1, 0x55});
    bytes(5, 2, true, true);
    run.push_back({2, control});  // the same control again
    bytes(7, 3, false, false);    // pulses while the box clocks edges: two bytes each
    packet(2, 0, 0x03);
    bytes(200, 4, true, false);
    run.push_back({0x402, 0x34});
    packet(2, 0, 0x0D);  // the box now clocks pulses
    pulses = true;
    packet(2, 0, 0x23);
    bytes(150, 5, false, false);
    bytes(40, 6, false, true);
    packet(4, 0x05, 0x77);
    bytes(3, 7, false, false);  // strobes outside any transfer

    Box single, whole, pieces;
    for (Box* box : {&single, &whole, &pieces})
        box->Configure(5000);
    for (const plat::PortWrite& w : run)
        single.Out(w.offset, w.value);
    whole.OutMany(run.data(), run.size());
    for (size_t i = 0; i < run.size(); i += 7)
        pieces.OutMany(run.data() + i, std::min<size_t>(7, run.size() - i));
    for (Box* box : {&whole, &pieces}) {
        for (int plane = 0; plane < 3; ++plane)
            EXPECT_EQ(std::memcmp(box->FrameMemory(plane), single.FrameMemory(plane), 4096), 0) << plane;
        EXPECT_EQ(box->Control(), single.Control());
        EXPECT_EQ(box->DataLatch(), single.DataLatch());
        EXPECT_EQ(box->BlockBytes(), single.BlockBytes());
        EXPECT_EQ(box->EdgeStrobes(), single.EdgeStrobes());
        EXPECT_EQ(box->LastOperation(), single.LastOperation());
        EXPECT_EQ(box->PacketCount(2), single.PacketCount(2));
        EXPECT_EQ(box->MixerRegister(5), single.MixerRegister(5));
        EXPECT_EQ(box->StrayStrobes(), single.StrayStrobes());
        EXPECT_EQ(box->BadPackets(), single.BadPackets());
        EXPECT_EQ(box->Ecr(), single.Ecr());
    }
    EXPECT_EQ(single.MixerRegister(5), 0x77);
    EXPECT_EQ(single.StrayStrobes(), 3u);
    EXPECT_EQ(single.FrameMemory(1)[1], uint8_t(31 + 1));
    EXPECT_NE(single.FrameMemory(2)[10], 0);
}

// A run of reads and writes handed over at once returns the bytes the same steps return one at a
// time and leaves the box as they do: byte reads in edge and pulse strobes, data written during a
// read (a handshake the box corrupts here), pulses while the box clocks edges, status and nibble
// reads, and packets that start and end transfers inside the run.
TEST_F(BoxLines, ARunOfReadsReturnsWhatSingleReadsReturn) {
    std::vector<plat::PortAccess> run;
    uint8_t control = 0x0F;
    bool pulses = false;
    auto out = [&](uint16_t offset, uint8_t value) { run.push_back({offset, value, false}); };
    auto in = [&](uint16_t offset) { run.push_back({offset, 0, true}); };
    auto packet = [&](uint8_t p2) {
        control = uint8_t((control & 0x5F) | 1);
        const uint8_t s0 = control & ~8;
        const uint8_t all[4] = {2, 0, p2, 0};
        out(0, 0);
        out(2, s0);
        for (int i = 0; i < 4; ++i) {
            out(0, all[i]);
            if (pulses)
                out(2, uint8_t(s0 ^ 2));
            out(2, uint8_t((i & 1) || pulses ? s0 : s0 ^ 2));
        }
        out(2, uint8_t(s0 | 8));
        control = s0 | 8;
    };
    auto reads = [&](int count, bool edge, bool slow, uint16_t from) {
        control = uint8_t((control & ~1) | 0xA0);
        out(2, control);
        for (int i = 0; i < count; ++i) {
            if (edge) {
                control ^= 2;
                out(2, control);
            } else {
                out(2, uint8_t(control ^ 2));
                if (slow)
                    out(0, uint8_t(i));
                out(2, control);
            }
            in(from);
        }
    };
    packet(0x06);
    packet(0x02);
    reads(300, true, false, 0);
    in(1);
    reads(20, true, false, 0);
    packet(0x12);
    reads(50, false, false, 0);  // pulses while the box clocks edges: two bytes each
    packet(0x0D);  // the box now clocks pulses
    pulses = true;
    packet(0x22);
    reads(100, false, false, 0);
    reads(30, false, true, 0);
    packet(0x09);
    reads(40, false, false, 1);
    packet(0x07);
    reads(5, false, false, 0);  // strobes outside any transfer

    Box single, whole, pieces;
    for (Box* box : {&single, &whole, &pieces}) {
        box->Configure(5000);
        box->Faults().failingHandshakes = 1u << 4;  // pulses with data written during the read
        for (int plane = 0; plane < 3; ++plane)
            for (int i = 0; i < 1024; ++i)
                box->FrameMemory(plane)[i] = uint8_t(i * 7 + plane * 50);
    }
    std::vector<uint8_t> one, all, parts;
    for (const plat::PortAccess& a : run) {
        if (a.read)
            one.push_back(single.In(a.offset));
        else
            single.Out(a.offset, a.value);
    }
    all.resize(one.size());
    parts.resize(one.size());
    whole.AccessMany(run.data(), run.size(), all.data());
    uint8_t* next = parts.data();
    for (size_t i = 0; i < run.size(); i += 7) {
        const size_t n = std::min<size_t>(7, run.size() - i);
        pieces.AccessMany(run.data() + i, n, next);
        next += std::count_if(run.begin() + long(i), run.begin() + long(i + n), [](const auto& a) { return a.read; });
    }
    EXPECT_EQ(all, one);
    EXPECT_EQ(parts, one);
    for (Box* box : {&whole, &pieces}) {
        EXPECT_EQ(box->Control(), single.Control());
        EXPECT_EQ(box->DataLatch(), single.DataLatch());
        EXPECT_EQ(box->BlockBytes(), single.BlockBytes());
        EXPECT_EQ(box->EdgeStrobes(), single.EdgeStrobes());
        EXPECT_EQ(box->LastOperation(), single.LastOperation());
        EXPECT_EQ(box->StrayStrobes(), single.StrayStrobes());
    }
    // The bytes are the memory's; those strobed after data was written during the read come corrupted.
    const uint8_t* memory[3] = {single.FrameMemory(0), single.FrameMemory(1), single.FrameMemory(2)};
    EXPECT_EQ(one[0], memory[0][0]);
    EXPECT_EQ(one[299], memory[0][299]);
    EXPECT_EQ(one[301], memory[0][300]);
    EXPECT_EQ(one[321], memory[1][1]);
    EXPECT_EQ(one[371], memory[2][0]);
    EXPECT_EQ(one[471], memory[2][100]);
    EXPECT_EQ(one[472], uint8_t(memory[2][101] ^ 0x5A));
    EXPECT_EQ(single.StrayStrobes(), 5u);
}

// A strobed block handed over at once returns the bytes and leaves the box as its single writes
// and reads do: edge and pulse strobes with the box clocking the same or the other, strides,
// blocks that run past the end of the memory, faults that corrupt the bytes or keep the lines
// one-way, and strobes outside any transfer.
TEST_F(BoxLines, AStrobedBlockLeavesTheBoxAsItsSingleAccesses) {
    struct Case {
        const char* name;
        bool read, boxEdges, edges;
        uint8_t memory, op;  // the memory's operation (frame 0x06, field list 0x05), the transfer's
        size_t count;
        ptrdiff_t stride;
        bool corrupt, oneWay;
    };
    const Case cases[] = {
        {"write, edges", false, true, true, 0x06, 0x13, 1000, 1, false, false},
        {"write, pulses, every fourth byte", false, false, false, 0x05, 0x03, 700, 4, false, false},
        {"write past the field list's end", false, true, true, 0x05, 0x23, Box::kFieldListPlaneSize + 9, 1, false, false},
        {"write, pulses while the box clocks edges", false, true, false, 0x06, 0x03, 301, 1, false, false},
        {"write, edges while the box clocks pulses", false, false, true, 0x06, 0x03, 301, 1, false, false},
        {"write outside any transfer", false, true, true, 0x06, 0x07, 50, 1, false, false},
        {"read, edges", true, true, true, 0x06, 0x12, 1001, 1, false, false},
        {"read, pulses, every fourth byte", true, false, false, 0x05, 0x22, 600, 4, false, false},
        {"read past the field list's end", true, true, true, 0x05, 0x02, Box::kFieldListPlaneSize + 7, 1, false, false},
        {"read, corrupted", true, true, true, 0x06, 0x02, 333, 1, true, false},
        {"read, lines one-way", true, false, false, 0x06, 0x02, 200, 1, false, true},
        {"read, pulses while the box clocks edges", true, true, false, 0x06, 0x02, 99, 1, false, false},
        {"read outside any transfer", true, true, true, 0x06, 0x07, 40, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box single, block;
        uint8_t control = 0;
        for (Box* box : {&single, &block}) {
            box->Configure(5000);
            box->SetEdgeStrobes(c.boxEdges);
            box->Faults().corruptReads = c.corrupt;
            box->Faults().notBidirectional = c.oneWay;
            for (int plane = 0; plane < 3; ++plane) {
                for (size_t i = 0; i < Box::kFieldListPlaneSize; ++i) {
                    box->FrameMemory(plane)[i] = uint8_t(i * 7 + plane * 50);
                    box->FieldListMemory(plane)[i] = uint8_t(i * 11 + plane * 3);
                }
            }
            // The packets in the box's own handshake, one access at a time.
            control = 0x0D;
            for (uint8_t op : {c.memory, c.op}) {
                const uint8_t s0 = control & ~8;
                const uint8_t all[4] = {2, 0, op, 0};
                box->Out(0, 0);
                box->Out(2, s0);
                for (int i = 0; i < 4; ++i) {
                    box->Out(0, all[i]);
                    if (!c.boxEdges)
                        box->Out(2, uint8_t(s0 ^ 2));
                    box->Out(2, uint8_t((i & 1) || !c.boxEdges ? s0 : s0 ^ 2));
                }
                box->Out(2, uint8_t(s0 | 8));
                control = s0 | 8;
            }
            if (c.read)
                box->Out(2, control = uint8_t((control & ~1) | 0xA0));
        }
        const size_t span = (c.count - 1) * size_t(c.stride) + 1;
        std::vector<uint8_t> bytes(span), one(span, 0xEE), all(span, 0xEE);
        for (size_t i = 0; i < span; ++i)
            bytes[i] = uint8_t(i * 13 + 5);
        uint8_t s = control;
        for (size_t i = 0; i < c.count; ++i) {
            if (!c.read)
                single.Out(0, bytes[i * size_t(c.stride)]);
            if (c.edges) {
                s ^= 2;
                single.Out(2, s);
            } else {
                single.Out(2, uint8_t(s ^ 2));
                single.Out(2, s);
            }
            if (c.read)
                one[i * size_t(c.stride)] = single.In(0);
        }
        const uint8_t after = c.read ? block.InStrobed(control, c.edges, all.data(), c.count, c.stride)
                                     : block.OutStrobed(control, c.edges, bytes.data(), c.count, c.stride);
        EXPECT_EQ(after, s);
        EXPECT_EQ(block.Control(), single.Control());
        EXPECT_EQ(block.DataLatch(), single.DataLatch());
        EXPECT_EQ(block.BlockBytes(), single.BlockBytes());
        EXPECT_EQ(block.StrayStrobes(), single.StrayStrobes());
        EXPECT_TRUE(all == one);
        for (int plane = 0; plane < 3; ++plane) {
            EXPECT_EQ(std::memcmp(block.FrameMemory(plane), single.FrameMemory(plane), Box::kFramePlaneSize), 0);
            EXPECT_EQ(std::memcmp(block.FieldListMemory(plane), single.FieldListMemory(plane), Box::kFieldListPlaneSize), 0);
        }
        // The lines and the transfer go on from where each left them.
        EXPECT_EQ(block.In(0), single.In(0));
        for (Box* box : {&single, &block}) {
            box->Out(0, 0x3C);
            box->Out(2, uint8_t(s ^ 2));
            box->Out(2, s);
        }
        EXPECT_EQ(block.In(0), single.In(0));
        EXPECT_EQ(block.BlockBytes(), single.BlockBytes());
        EXPECT_EQ(std::memcmp(block.FrameMemory(1), single.FrameMemory(1), Box::kFramePlaneSize), 0);
        EXPECT_EQ(std::memcmp(block.FieldListMemory(1), single.FieldListMemory(1), Box::kFieldListPlaneSize), 0);
    }
}

// Lines with no graphic on them mix every video value as the mixing formula gives it, whatever
// the levels, the constant alpha, the key's offset and gain, its invert and its window say; and
// the box follows a change of the registers from one line to the next.
TEST_F(BoxLines, LinesWithoutAGraphicMixTheVideoAsTheFormulaSays) {
    // The formula: the graphic (black here: luminance 16, chroma 128) and the video mixed around
    // the black level by the graphic's share out of 128 x 256 x 255 and the video's level out of 128.
    const auto mix = [](int64_t weight, int level, int graphic, int video, int black) {
        constexpr int64_t kFull = 128 * 256 * 255;
        const int64_t num = weight * (graphic - black) * 128 + (kFull - weight) * level * (video - black);
        const int64_t den = kFull * 128;
        const int64_t r = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
        return uint8_t(std::clamp<int64_t>(black + r, 0, 255));
    };
    struct Case {
        const char* name;
        int level, graphicLevel;
        bool constantAlpha, present, invert;
        int keyOffset, gain, keySource;  // keySource 1: the window, set to leave the line outside
        int weightK;                     // the key the formula sees
    };
    const Case cases[] = {
        {"video at its level", 128, 0, false, true, false, 0, 1, 0, 256},
        {"video dimmed", 77, 0, false, true, false, 0, 1, 0, 256},
        {"constant alpha over the video", 128, 90, true, true, false, 257, 1, 0, 256},
        {"constant alpha, keyed down by the offset", 100, 200, true, true, false, 258, 100, 0, 156},
        {"constant alpha, key inverted", 128, 255, true, true, true, 258, 100, 0, 100},
        {"no video present", 60, 40, true, false, false, 257, 1, 0, 256},
        {"a window the line is outside of", 128, 128, true, true, true, 0, 1, 1, 256},
        {"over-bright level", 1023, 0, false, true, false, 0, 1, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box box;
        box.Configure(5000);
        box.SetVideoInput([](uint64_t, int line, int width, uint8_t* luma, uint8_t* chroma) {
            for (int i = 0; i < width; ++i) {
                luma[i] = uint8_t(i + line * 3);
                chroma[i] = uint8_t(255 - i - line);
            }
        });
        box_kit::SetMixer(box, 17, c.present ? 0x80 : 0);
        box_kit::SetMixer(box, 19, c.graphicLevel | (c.constantAlpha ? 0x100 : 0));
        box_kit::SetMixer(box, 21, c.level);
        box_kit::SetMixer(box, 16, c.keySource);
        box_kit::SetMixer(box, 5, c.keyOffset);
        box_kit::SetMixer(box, 7, c.gain);
        box_kit::SetMixer(box, 20, c.invert ? 0x200 : 0);
        // The window: right, left, bottom, top; the line below it.
        box_kit::SetMixer(box, 8, 800), box_kit::SetMixer(box, 9, 100);
        box_kit::SetMixer(box, 10, 510), box_kit::SetMixer(box, 11, 500);
        const int64_t weight = int64_t(c.graphicLevel) * c.weightK * (c.constantAlpha ? 255 : 0);
        for (int line : {3, 200}) {
            uint8_t luma[720], chroma[720];
            box.OutputLine(line, luma, chroma);
            for (int i = 0; i < 720; ++i) {
                const int y = c.present ? uint8_t(i + line * 3) : 16, cv = c.present ? uint8_t(255 - i - line) : 128;
                ASSERT_EQ(luma[i], mix(weight, c.level, 16, y, 16)) << line << " " << i;
                ASSERT_EQ(chroma[i], mix(weight, c.level, 128, cv, 128)) << line << " " << i;
            }
        }
    }
}

// A line that the field list gives a graphic shows it by its weight at each pixel: not at all at
// graphic level 0 (the video alone, or black without video), wholly where its weight is full
// (constant alpha, or the pixel's own alpha at 255), and the video where its own alpha is 0.
TEST_F(BoxLines, LinesWithAGraphicShowItByItsWeight) {
    struct Case {
        const char* name;
        int graphicLevel;
        bool constantAlpha, present;
    };
    const Case cases[] = {
        {"graphic at level 0 over the video", 0, true, true},
        {"graphic at level 0, its own alpha", 0, false, true},
        {"graphic at level 0, no video present", 0, true, false},
        {"graphic at full level, constant alpha", 128, true, true},
        {"graphic at full level, its own alpha", 128, false, true},
        {"graphic at full level, no video present", 128, false, false},
    };
    const auto video = [](int i) { return std::pair<uint8_t, uint8_t>(uint8_t(i * 7), uint8_t(255 - i)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box box;
        box.Configure(5000);
        box.SetVideoInput([&](uint64_t, int, int width, uint8_t* luma, uint8_t* chroma) {
            for (int i = 0; i < width; ++i)
                std::tie(luma[i], chroma[i]) = video(i);
        });
        // One field of one line, row 3 bank 0 of the frame memory, looping to itself.
        const uint32_t words[] = {0x801900, 0x1900, 0x803000, 0, 0};
        for (size_t i = 0; i < std::size(words); ++i)
            for (int p = 0; p < 3; ++p)
                box.FieldListMemory(p)[i] = static_cast<uint8_t>(words[i] >> (8 * p));
        // The graphic: its alpha opaque on the left half of the line, clear on the right.
        for (int x = 0; x < 511; ++x) {
            box.FrameMemory(0)[3 * 512 + x] = 200;
            box.FrameMemory(1)[3 * 512 + x] = 60;
            box.FrameMemory(2)[3 * 512 + x] = x < 180 ? 255 : 0;
        }
        Packet(box, 2, 0, 0x04);  // play the list
        box_kit::SetMixer(box, 17, c.present ? 0x80 : 0);
        box_kit::SetMixer(box, 19, c.graphicLevel | (c.constantAlpha ? 0x100 : 0));
        box_kit::SetMixer(box, 21, 128);
        box_kit::SetMixer(box, 16, 0);  // keyed by the graphic's alpha, no gain: the key is whole
        box_kit::SetMixer(box, 7, 0);
        uint8_t luma[720], chroma[720];
        box.OutputLine(0, luma, chroma);
        for (int i = 0; i < 360; ++i) {
            const bool opaque = i < 180 || c.constantAlpha;
            std::pair<uint8_t, uint8_t> want = c.present ? video(i) : std::pair<uint8_t, uint8_t>(16, 128);
            if (c.graphicLevel && opaque)
                want = {200, 60};
            ASSERT_EQ(luma[i], want.first) << i;
            ASSERT_EQ(chroma[i], want.second) << i;
        }
    }
}

TEST_F(BoxLines, FieldPulseFollowsTheStandardOnTheClock) {
    Box box;
    box.Configure(5000);
    const int ntsc = Changes(box, 0x10, 100);
    EXPECT_GE(ntsc, 5);
    EXPECT_LE(ntsc, 7);
    box.Configure(5001);
    EXPECT_EQ(Changes(box, 0x10, 100), 5);
    box.Faults().noFieldPulse = true;
    EXPECT_EQ(Changes(box, 0x10, 100), 0);
}

TEST_F(BoxLines, StreamingImagesToggleBitFourOnEitherRevision) {
    Box box(true, Box::PulseLine::Bit7);
    box.Configure(5004);
    EXPECT_GE(Changes(box, 0x10, 100), 5);
    box.Faults().noStreamToggle = true;
    EXPECT_EQ(Changes(box, 0x10, 100), 0);
}

TEST_F(BoxLines, GrabBusyLineAndItsFaults) {
    Box box;
    box.Configure(5000);
    EXPECT_FALSE(box.In(1) & 0x40);
    Packet(box, 2, 0, 0x00);
    EXPECT_TRUE(box.In(1) & 0x40);
    plat::Clock::Advance(40);
    EXPECT_FALSE(box.In(1) & 0x40);
    // The read after a grab sees the line up even when the clock passed its end meanwhile (another
    // thread moved it), and the next read after the end sees it down.
    Packet(box, 2, 0, 0x00);
    plat::Clock::Advance(100);
    EXPECT_TRUE(box.In(1) & 0x40);
    EXPECT_FALSE(box.In(1) & 0x40);
    box.Faults().busyStuckHigh = true;
    Packet(box, 2, 0, 0x01);
    plat::Clock::Advance(1000);
    EXPECT_TRUE(box.In(1) & 0x40);
    box.Faults() = {};
    box.Faults().busyNeverRises = true;
    Packet(box, 2, 0, 0x00);
    EXPECT_FALSE(box.In(1) & 0x40);
}

TEST_F(BoxLines, FramingCountsShortPacketsAndStrayStrobes) {
    Box box;
    box.Configure(5000);
    Packet(box, 2, 0, 0x84, 3);  // no trailing 0: still run, but noted
    EXPECT_EQ(box.DisplayMode(), 1);
    EXPECT_EQ(box.BadPackets(), 1u);
    Packet(box, 2, 0, 0x04, 2);
    EXPECT_EQ(box.DisplayMode(), 1);
    EXPECT_EQ(box.BadPackets(), 2u);
    // The three-byte frame closed with its strobe line out: putting it back was a stray strobe, and
    // so is one outside a frame with no transfer set up.
    EXPECT_EQ(box.StrayStrobes(), 1u);
    Packet(box, 2, 0, 0x07);
    box.Out(2, box.Control() ^ 2);
    EXPECT_EQ(box.StrayStrobes(), 2u);
}

TEST_F(BoxLines, EcrModesAndFifo) {
    Box box;
    box.Out(0x402, 0xE0);
    EXPECT_EQ(box.In(0x402) >> 5, 7);
    box.Out(0x400, 0x1F);
    EXPECT_EQ(box.In(0x400), 0x1F);
    box.Out(0x402, 0x60);
    EXPECT_EQ(box.In(0x402) & 1, 1);  // empty
    box.QueueFifoBytes(2);
    EXPECT_EQ(box.In(0x402) & 1, 0);
    box.In(0x400);
    box.In(0x400);
    EXPECT_EQ(box.In(0x402) & 1, 1);
    box.Faults().ecrRefusesFifoMode = true;
    box.Out(0x402, 0x20);
    box.Out(0x402, 0x60);
    EXPECT_EQ(box.In(0x402) >> 5, 1);
}

}  // namespace

namespace {

// A placeholder image as the box expects one: its line, anything, and the hash of all that.
std::vector<uint8_t> MakeImage(int id) {
    std::vector<uint8_t> image(Box::kImageSize, 0x5A);
    const std::string line = "KAVLO 400 PLACEHOLDER RBF " + std::to_string(id) + " test\n";
    std::copy(line.begin(), line.end(), image.begin());
    uint32_t h = 0x811C9DC5u;
    for (size_t i = 0; i + 4 < image.size(); ++i)
        h = (h ^ image[i]) * 0x01000193u;
    std::memcpy(image.data() + image.size() - 4, &h, 4);
    return image;
}

// The passive serial download as the library clocks it.
void Download(Box& box, const std::vector<uint8_t>& image, int clocks = 10) {
    for (int i = 0; i < 4; ++i)
        box.Out(2, 0x0B);
    box.Out(2, 0x0F);
    for (int i = 0; i < 20; ++i)
        box.Out(0, 0);
    for (uint8_t b : image)
        for (int bit = 0; bit < 8; ++bit) {
            const uint8_t d = (b >> bit) & 1;
            box.Out(0, d);
            box.Out(0, d | 2);
            box.Out(0, d);
        }
    for (int i = 0; i < 20; ++i)
        box.Out(0, i & 1);
    for (int i = 0; i < clocks; ++i) {
        box.Out(0, 0);
        box.Out(0, 2);
    }
    box.Out(0, 0);
}

}  // namespace

TEST_F(BoxLines, PassiveSerialDownloadConfiguresOnlyAGoodImage) {
    Box box;
    Download(box, MakeImage(5003));
    EXPECT_EQ(box.ImageId(), 5003);
    EXPECT_EQ(box.FrameHeight(), 572);
    EXPECT_EQ(box.Downloads(), 1u);

    Download(box, MakeImage(5001), 9);  // one start clock short
    EXPECT_FALSE(box.IsConfigured());
    std::vector<uint8_t> bad = MakeImage(5000);
    bad[200] ^= 1;
    Download(box, bad);
    EXPECT_FALSE(box.IsConfigured());
    EXPECT_EQ(box.LastDownload(), 0);
    std::vector<uint8_t> shortImage = MakeImage(5000);
    shortImage.pop_back();
    Download(box, shortImage);
    EXPECT_FALSE(box.IsConfigured());
    box.Faults().rejectImages = true;
    Download(box, MakeImage(5000));
    EXPECT_FALSE(box.IsConfigured());
    EXPECT_EQ(box.Downloads(), 5u);  // the short one ran on into the start clocks and failed its hash
}

TEST_F(BoxLines, GrabStoresInputWhereTheFieldListShowsIt) {
    Box box;
    box.Configure(5000);
    // Two fields of one line each: field 0 shows row 3 bank 0, field 1 row 4 bank 1, then loop.
    const uint32_t words[] = {0x801900, 0x1900, 0x803000, 6, 6, 0, 0x801900, 0x1900, 0xC04000, 0, 0};
    for (size_t i = 0; i < std::size(words); ++i)
        for (int p = 0; p < 3; ++p)
            box.FieldListMemory(p)[i] = static_cast<uint8_t>(words[i] >> (8 * p));
    plat::Clock::Advance(1000);
    Packet(box, 2, 0, 0x00);
    uint8_t y[720], c[720];
    Box::TestPicture(box.GrabbedFrame(), 1, 720, y, c);
    const uint8_t* luma = box.FrameMemory(0);
    EXPECT_EQ(luma[4 * 512 + 256 + 10], y[10]);   // output line 1 of field 1
    EXPECT_EQ(luma[5 * 512], 0);                    // the row's first byte is skipped
    EXPECT_EQ(luma[5 * 512 + 1], y[256]);
    Box::TestPicture(box.GrabbedFrame(), 0, 720, y, c);
    EXPECT_EQ(luma[3 * 512 + 511], y[511]);
    EXPECT_EQ(luma[4 * 512 + 1], y[512]);
    EXPECT_EQ(box.FrameMemory(1)[3 * 512 + 7], c[7]);
    EXPECT_EQ(box.Grabs(), 1u);
}

TEST_F(BoxLines, StreamingImagesSpeakTheirOwnOperations) {
    Box box;
    box.Configure(5005);
    EXPECT_TRUE(box.In(1) & 0x40);  // the stroke waits for a restart
    Packet(box, 2, 0, 0x14);
    Packet(box, 2, 0, 0x12);
    EXPECT_FALSE(box.In(1) & 0x40);
    EXPECT_EQ(box.StreamRestarts(), 1u);
    EXPECT_EQ(box.StreamStandardBit(), 0x10);
    Packet(box, 2, 0, 0x06);
    EXPECT_EQ(box.StreamVariant(), 6);
    EXPECT_EQ(box.StreamStandardBit(), 0);
    box.Configure(5004);
    EXPECT_TRUE(box.In(1) & 0x20);  // the ECP images' stroke is bit 5
    box.Faults().strokeStuck = true;
    Packet(box, 2, 0, 0x1E);
    EXPECT_TRUE(box.In(1) & 0x20);
}
