// Every program's printed result reaching nowhere, on a full disk (/dev/full) or with
// standard output closed, is a failure: exit code 1 and the reason on stderr.

#include "render_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hummerlin::tools::testing {
namespace {

struct Printing {
    std::string program;
    std::vector<std::string> args; // "CLIP" stands for a generated clip
};

std::vector<Printing> printings() {
    std::vector<Printing> all = {{HUMMERLIN_RENDER_BINARY, {"--help"}},
                                 {HUMMERLIN_RENDER_BINARY, {"--version"}},
                                 {HUMMERLIN_RENDER_BINARY, {"CLIP", "-q"}}};
#ifdef HUMMERLIN_LIVE_BINARY
    all.push_back({HUMMERLIN_LIVE_BINARY, {"--help"}});
    all.push_back({HUMMERLIN_LIVE_BINARY, {"--version"}});
#endif
    return all;
}

TEST(ProgramOutput, AnUnwritableStandardOutputFailsTheProgram) {
    TempDir dir;
    const auto clip = dir.file("clip.wav");
    write_clip(clip, 44100, 1, {{60, 0.1, 0.5}}, 0.8);
    for (const auto& p : printings()) {
        std::vector<std::string> args;
        for (const auto& a : p.args) {
            args.push_back(a == "CLIP" ? clip : a);
        }
        for (const auto& [to, reason] : {std::pair{">/dev/full", "No space left on device"},
                                         std::pair{">&-", "Bad file descriptor"}}) {
            SCOPED_TRACE(p.program + " " + p.args[0] + " " + to);
            const auto r = run_program(p.program, args, dir, {"", to});
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_NE(r.err.find(std::string("cannot write standard output: ") + reason),
                      std::string::npos)
                << r.err;
        }
        const auto fine = run_program(p.program, args, dir);
        EXPECT_EQ(fine.exit_code, 0) << fine.err;
        EXPECT_FALSE(fine.out.empty());
    }
}

} // namespace
} // namespace hummerlin::tools::testing
