// A text held against its golden file; with KAVLO_WRITE_GOLDEN set the file is written instead.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kavlo::test {

inline void ExpectGolden(const std::string& path, const std::string& text) {
    if (std::getenv("KAVLO_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << path;
}

}  // namespace kavlo::test
