// A program's own resources: the build exports its table, and the platform finds it through a
// null module handle.
#include <gtest/gtest.h>

#include <cstring>

#include "kavlo/TempRoot.h"
#include "windows.h"

namespace {

TEST(ResProgramTable, NullModuleMeansTheProgramItself) {
    kavlo::test::TempRoot root;
    char text[32];
    EXPECT_EQ(LoadStringA(nullptr, 1, text, sizeof text), 14);
    EXPECT_STREQ(text, "Program string");

    HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCE(42), RT_RCDATA);
    ASSERT_NE(res, nullptr);
    ASSERT_EQ(SizeofResource(nullptr, res), 12u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, res)), "program data", 12), 0);

    HMODULE self = GetModuleHandleA(nullptr);
    EXPECT_EQ(FindResourceA(self, MAKEINTRESOURCE(42), RT_RCDATA), res);
}

}  // namespace
