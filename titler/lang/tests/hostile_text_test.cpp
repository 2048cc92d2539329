// Hostile K texts: the seeds of the K fuzz target (inputs that once crashed among them) and the
// limit on nested brackets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lang/CPLFRAME.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang_kit.h"

namespace {

// Taken before the tests lay out their machine root: the source path is relative to the build.
const std::filesystem::path g_seeds = std::filesystem::absolute(
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
    "fuzz/corpus/klang");

// Compiles and plays the text as the fuzz target does; the player reports its errors itself.
void Play(const std::string& text) {
    Thrown t = Catch([&] {
        compile_command_text(text.c_str(), 2);
        for (int tick = 0; tick < 2000 && kframe_current() != kframe_base(); tick++)
            k_play_tick();
    });
    clear_running_command();
    k_unwind_frames(3);
    while (cplframe_current() != cplframe_base())
        cplframe_pop();
    EXPECT_FALSE(t.archive || t.other);
}

// Runs the text at once; the K error's text, empty when none.
std::string RunNow(const std::string& text) {
    Thrown t = Catch([&] { eval_command_text(text.c_str()); });
    k_unwind_frames(3);
    while (cplframe_current() != cplframe_base())
        cplframe_pop();
    return t.text;
}

TEST(HostileText, EverySeedRunsOrFailsWithAnError) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(g_seeds)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Play(text.str());
        EXPECT_EQ(kframe_current(), kframe_base()) << entry.path();
        seeds++;
    }
    EXPECT_GT(seeds, 0);
}

TEST(HostileText, NestedBracketsHaveALimit) {
    auto nested = [](int depth, char open, char close) {
        return "$a[1] = " + std::string(static_cast<size_t>(depth), open) + "7" +
               std::string(static_cast<size_t>(depth), close);
    };
    EXPECT_EQ(RunNow(nested(200, '(', ')')), "");
    KVAL a;
    kval_copy(eval_command_text("$a[1]"), &a);
    EXPECT_EQ(a.payload.i, 7);
    std::string error = RunNow(nested(201, '(', ')'));
    EXPECT_NE(error.find("brackets nested too deeply"), std::string::npos) << error;
    EXPECT_EQ(k_last_error().position, 8 + 201);  // the 201st opening bracket
    std::string deep = RunNow("$b = " + std::string(16000, '(') + "1" + std::string(16000, ')'));
    EXPECT_NE(deep.find("brackets nested too deeply"), std::string::npos) << deep;
    EXPECT_EQ(kframe_current(), kframe_base());
}

}  // namespace
