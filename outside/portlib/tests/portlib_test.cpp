/*
 * Pins down the port lookup and the choice of frame time against a bench.ini under a temporary
 * root. Each test makes its own root before its first library call and appends sections to change
 * what later calls read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "kavlo/TempRoot.h"
#include "prtloc32.h"

namespace {

void AppendBench(const kavlo::test::TempRoot& root, const char* text) {
    std::ofstream(root.Linux("bench.ini"), std::ios::app) << text;
}

TEST(PortLib, DefaultAddressesAndUnknownNames) {
    kavlo::test::TempRoot root;
    EXPECT_EQ(GetLptPortAddress("LPT1"), 0x378);
    EXPECT_EQ(GetLptPortAddress("lpt2"), 0x278);
    EXPECT_EQ(GetLptPortAddress("COM1"), 0);
    EXPECT_EQ(GetLptPortAddress(nullptr), 0);
}

TEST(PortLib, BenchMovesAndRemovesPorts) {
    kavlo::test::TempRoot root;
    AppendBench(root, "\r\n[Port addresses]\r\nLPT1=0x3BC\r\nLPT2=0\r\n");
    EXPECT_EQ(GetLptPortAddress("LPT1"), 0x3BC);
    EXPECT_EQ(GetLptPortAddress("LPT2"), 0);
}

TEST(PortLib, FrameCaptureTimeFromTableOrRates) {
    kavlo::test::TempRoot root;
    EXPECT_EQ(GetFrameCaptureTime(0, 0, 1, 0), 34);
    EXPECT_EQ(GetFrameCaptureTime(0, 0, 0, 0), 67);
    EXPECT_EQ(GetFrameCaptureTime(4, 0, 0, 0), 134);
    // The exact key wins over Default, and Default over the rates: 0,0,1,0 gave 34 above and now
    // gives 90.
    AppendBench(root, "\r\n[Frame capture times]\r\n4,1,0,0=250\r\nDefault=90\r\n");
    EXPECT_EQ(GetFrameCaptureTime(4, 1, 0, 0), 250);
    EXPECT_EQ(GetFrameCaptureTime(0, 0, 1, 0), 90);
}

}  // namespace
