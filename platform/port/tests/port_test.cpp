#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "conio.h"
#include "kavlo/TempRoot.h"
#include "plat/PortIo.h"

namespace {

struct Recorder : plat::PortIo {
    std::vector<std::pair<uint16_t, int>> log;  // offset, value written or -1 for a read
    uint8_t In(uint16_t offset) override {
        log.push_back({offset, -1});
        return static_cast<uint8_t>(offset & 0xFF);
    }
    void Out(uint16_t offset, uint8_t value) override { log.push_back({offset, value}); }
};

TEST(PortIo, RoutesEveryRegisterOfTheBaseAsOffsets) {
    kavlo::test::TempRoot root;
    auto dev = std::make_shared<Recorder>();
    plat::AttachPortIo(0x278, dev);
    _outp(0x278, 0x55);
    _outp(0x27A, 0x0B);
    _outp(0x67A, 0x35);
    EXPECT_EQ(_inp(0x279), 0x01);
    EXPECT_EQ(_inp(0x678), 0x00);
    EXPECT_EQ(dev->log, (std::vector<std::pair<uint16_t, int>>{
                            {0, 0x55}, {2, 0x0B}, {0x402, 0x35}, {1, -1}, {0x400, -1}}));
    // Addresses beside the port's registers reach nobody.
    dev->log.clear();
    EXPECT_EQ(_inp(0x280), 0xFF);
    EXPECT_EQ(_inp(0x680), 0xFF);
    EXPECT_TRUE(dev->log.empty());
    plat::AttachPortIo(0x278, nullptr);
    EXPECT_EQ(_inp(0x278), 0xFF);
}

// A run reaches the device as its writes one by one; a run that strays past the port's registers
// (here into a second port at base + 8) goes write by write to whoever is there.
TEST(PortIo, RunsOfWritesArriveInOrder) {
    kavlo::test::TempRoot root;
    auto first = std::make_shared<Recorder>(), second = std::make_shared<Recorder>();
    plat::AttachPortIo(0x278, first);
    plat::AttachPortIo(0x280, second);
    const plat::PortWrite run[] = {{0, 0xA1}, {2, 0x0F}, {2, 0x0D}, {0x402, 0x35}};
    plat::PortOutMany(0x278, run, 4);
    EXPECT_EQ(first->log, (std::vector<std::pair<uint16_t, int>>{{0, 0xA1}, {2, 0x0F}, {2, 0x0D}, {0x402, 0x35}}));
    first->log.clear();
    const plat::PortWrite straying[] = {{0, 1}, {8, 2}, {2, 3}};
    plat::PortOutMany(0x278, straying, 3);
    EXPECT_EQ(first->log, (std::vector<std::pair<uint16_t, int>>{{0, 1}, {2, 3}}));
    EXPECT_EQ(second->log, (std::vector<std::pair<uint16_t, int>>{{0, 2}}));
    // A base inside another port's registers is not that port's base: the writes go one by one.
    second->log.clear();
    const plat::PortWrite shifted[] = {{0, 4}, {1, 5}};
    plat::PortOutMany(0x27A, shifted, 2);
    EXPECT_EQ(first->log.back(), (std::pair<uint16_t, int>{3, 5}));
    plat::AttachPortIo(0x278, nullptr);
    plat::AttachPortIo(0x280, nullptr);
    plat::PortOutMany(0x278, run, 4);  // nobody there: nothing happens
}

// Reads and writes mixed in one run keep their order, and the bytes read come back in order,
// whether the run reaches the device in one call or strays and goes step by step.
TEST(PortIo, RunsOfReadsAndWritesKeepTheirOrder) {
    kavlo::test::TempRoot root;
    auto first = std::make_shared<Recorder>(), second = std::make_shared<Recorder>();
    plat::AttachPortIo(0x278, first);
    plat::AttachPortIo(0x280, second);
    using Log = std::vector<std::pair<uint16_t, int>>;
    const plat::PortAccess run[] = {{2, 0x0F, false}, {0, 0, true}, {2, 0x0D, false}, {0x401, 0, true}};
    uint8_t reads[2] = {};
    plat::PortAccessMany(0x278, run, 4, reads);
    EXPECT_EQ(first->log, (Log{{2, 0x0F}, {0, -1}, {2, 0x0D}, {0x401, -1}}));
    EXPECT_EQ(reads[0], 0x00);
    EXPECT_EQ(reads[1], 0x01);
    first->log.clear();
    const plat::PortAccess straying[] = {{1, 0, true}, {9, 0, true}, {2, 7, false}, {3, 0, true}};
    uint8_t three[3] = {};
    plat::PortAccessMany(0x278, straying, 4, three);
    EXPECT_EQ(first->log, (Log{{1, -1}, {2, 7}, {3, -1}}));
    EXPECT_EQ(second->log, (Log{{1, -1}}));
    EXPECT_EQ(three[0], 1);
    EXPECT_EQ(three[1], 1);
    EXPECT_EQ(three[2], 3);
    plat::AttachPortIo(0x278, nullptr);
    plat::AttachPortIo(0x280, nullptr);
}

// A strobed block reaches a device that takes no blocks itself as its single accesses: a latch
// and a strobe toggle per byte (edges) or a pulse each (both ways), the reads after the strobes,
// the bytes stride apart; with nobody at the base, reads float high. Blocks longer than a run
// keep their order.
TEST(PortIo, AStrobedBlockArrivesAsItsSingleAccesses) {
    kavlo::test::TempRoot root;
    auto dev = std::make_shared<Recorder>();
    plat::AttachPortIo(0x278, dev);
    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(plat::PortOutStrobed(0x278, 0x0C, true, bytes, 3, 2), 0x0E);
    EXPECT_EQ(dev->log, (std::vector<std::pair<uint16_t, int>>{
                            {0, 0x11}, {2, 0x0E}, {0, 0x33}, {2, 0x0C}, {0, 0x55}, {2, 0x0E}}));
    dev->log.clear();
    EXPECT_EQ(plat::PortOutStrobed(0x278, 0x0E, false, bytes, 2, 1), 0x0E);
    EXPECT_EQ(dev->log, (std::vector<std::pair<uint16_t, int>>{
                            {0, 0x11}, {2, 0x0C}, {2, 0x0E}, {0, 0x22}, {2, 0x0C}, {2, 0x0E}}));
    dev->log.clear();
    uint8_t in[4] = {9, 9, 9, 9};
    EXPECT_EQ(plat::PortInStrobed(0x278, 0xA4, false, in, 2, 2), 0xA4);
    EXPECT_EQ(dev->log, (std::vector<std::pair<uint16_t, int>>{{2, 0xA6}, {2, 0xA4}, {0, -1}, {2, 0xA6}, {2, 0xA4}, {0, -1}}));
    EXPECT_EQ(in[0], 0);
    EXPECT_EQ(in[1], 9);
    dev->log.clear();
    std::vector<uint8_t> many(1300);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = uint8_t(i * 7);
    EXPECT_EQ(plat::PortOutStrobed(0x278, 0x04, true, many.data(), many.size(), 1), 0x04);
    ASSERT_EQ(dev->log.size(), 2 * many.size());
    for (size_t i = 0; i < many.size(); ++i) {
        EXPECT_EQ(dev->log[2 * i], (std::pair<uint16_t, int>{0, many[i]})) << i;
        EXPECT_EQ(dev->log[2 * i + 1], (std::pair<uint16_t, int>{2, i % 2 ? 0x04 : 0x06})) << i;
    }
    plat::AttachPortIo(0x278, nullptr);
    EXPECT_EQ(plat::PortInStrobed(0x278, 0x04, true, in, 3, 1), 0x06);
    EXPECT_EQ(in[0], 0xFF);
    EXPECT_EQ(in[2], 0xFF);
}

TEST(PortIo, TheBenchChoosesTheDeviceAndARootChangeDropsIt) {
    int made = 0;
    plat::RegisterPortIoKind("recorder", [&made](const std::string& port, uint16_t base) {
        ++made;
        EXPECT_EQ(port, "LPT2");
        EXPECT_EQ(base, 0x3BC);
        return std::make_shared<Recorder>();
    });
    {
        kavlo::test::TempRoot root;
        std::ofstream(root.Linux("bench.ini"), std::ios::trunc)
            << "[Ports]\r\nLPT1=\r\nLPT2=recorder\r\n[Port addresses]\r\nLPT2=0x3BC\r\n";
        plat::ResetPortIo();
        EXPECT_EQ(plat::ParallelPortAddress("lpt2"), 0x3BC);
        EXPECT_EQ(_inp(0x3BE), 0x02);
        _outp(0x3BC, 1);
        EXPECT_EQ(made, 1);
        EXPECT_NE(plat::PortIoAt(0x3BC), nullptr);
    }
    kavlo::test::TempRoot other;
    EXPECT_EQ(_inp(0x3BE), 0xFF);
    EXPECT_EQ(plat::PortIoAt(0x3BC), nullptr);
    EXPECT_EQ(made, 1);
}

TEST(PortIo, DefaultAddressesAndAPortWithoutDevice) {
    kavlo::test::TempRoot root;
    EXPECT_EQ(plat::ParallelPortAddress("LPT1"), 0x378);
    EXPECT_EQ(plat::ParallelPortAddress("LPT2"), 0x278);
    EXPECT_EQ(plat::ParallelPortAddress("LPT3"), 0x3BC);
    EXPECT_EQ(plat::ParallelPortAddress("LPT9"), 0);
    // A ppdev port that cannot be opened gives no device.
    EXPECT_EQ(plat::OpenPpdevPort("/nonexistent/parport0"), nullptr);
}

}  // namespace
