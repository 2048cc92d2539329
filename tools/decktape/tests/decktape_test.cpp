// The deck tape tool's command line, run as a person runs it: --root wherever it stands, and its
// usage for a command line it cannot take, before any tape is looked for.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DecktapeCommandLine : public ::testing::Test {
protected:
    DecktapeCommandLine() : other(root.Path() + "/other") {
        // A root of its own, not the process's: only --root finds its tape.
        std::filesystem::create_directories(other + "/tapes");
        std::ofstream(other + "/tapes/blank.tape") << "[Tape]\nId=9\nLength=100\n";
    }
    Outcome Decktape(const std::vector<std::string>& args) {
        std::string command = DECKTAPE_PATH;
        for (const std::string& a : args)
            command += " '" + a + "'";
        command += " >'" + root.Path() + "/out' 2>'" + root.Path() + "/err'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(root.Path() + "/out"), Slurp(root.Path() + "/err")};
    }
    kavlo::test::TempRoot root;
    const std::string other;
};

TEST_F(DecktapeCommandLine, TakesTheRootBeforeAfterOrBetweenTheArguments) {
    const std::string png = root.Path() + "/frame.png";
    const std::vector<std::vector<std::string>> lines = {
        {"--root", other, "list", "blank"},
        {"list", "blank", "--root", other},
        {"list", "--root", other, "blank"},
        // A negative position is a number, not an option.
        {"png", "blank", "-1", "--root", other, png, "480"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line));
        const Outcome run = Decktape(line);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        if (line[0] == "png")
            EXPECT_TRUE(std::filesystem::exists(png));
        else
            EXPECT_EQ(run.out, "nothing recorded on blank\n");
    }
    // Without it the tape is looked for in the machine root, which has none.
    const Outcome run = Decktape({"list", "blank"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("blank"), std::string::npos) << run.err;
}

TEST_F(DecktapeCommandLine, AnswersWhatItCannotTakeWithItsUsage) {
    const std::vector<std::vector<std::string>> lines = {
        {"--rot", other, "list", "blank"},                 // an unknown option
        {"list", "blank", "-v", "--root", other},          // another
        {"list", "blank", "--root"},                       // the root's folder missing
        {"--root", "", "list", "blank"},                   // an empty one
        {"--root", other},                                 // no command
        {"list", "--root", other},                         // no tape
        {"png", "blank", "--root", other},                 // no position and file
        {"avi", "blank", "0", "--root", other, "x.avi"},   // no last position
        {"list", "blank", "480", "--root", other},         // a height where the command takes none
        {"png", "blank", "first", "x.png", "--root", other},  // a position that is no number
        {"copy", "blank", "--root", other},                // no such command
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line));
        const Outcome run = Decktape(line);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("usage: decktape", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
