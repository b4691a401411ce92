// Outputs of the simulated board that cannot write: each says so once, naming
// the file and the system's reason, and the run then ends with status 2 where
// it would have ended with 0. The program's own output is all there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>

#include "emulation.h"
#include "failing_places.h"
#include "picture_file.h"
#include "probe_pictures.h"
#include "run_process.h"

namespace {

// The virtual clock spares the tests the probe's delays, and with the view off only the output
// under test has anything to report.
const Env kBase = {{"OSTREL_SIM_CLOCK", "virtual"}, {"OSTREL_SIM_VIEW", "none"}};
const std::string kProbeOut = "bcm2835 init success !!! \r\nUSE_IIC\r\n";

// Runs the probe with extra placed after kBase. setup runs in the child before it becomes the
// probe, so a mount, a changed user or a redirected descriptor stays out of the test process.
ProcessResult probe(const Env &extra, const ChildSetup &setup = {})
{
    Env env = kBase;
    env.insert(env.end(), extra.begin(), extra.end());
    return run_process({SIM_PROBE}, env, "", setup);
}

struct Case {
    const char *output;
    Env env;
    std::string says; // the one line on standard error
};

void expect_said_once(const std::vector<Case> &cases, const char *place, const ChildSetup &setup = {})
{
    for (const Case &c : cases) {
        const ProcessResult r = probe(c.env, setup);
        // A setup that fails leaves with 125, which the probe does not return itself. ASSERT_NE
        // leaves this helper only: the remaining cases are passed over, but the calling test goes
        // on.
        ASSERT_NE(r.status, 125) << place << ": the child could not be set up";
        EXPECT_EQ(r.status, 2) << place << ", " << c.output << ": " << r.err;
        // Compared whole: the probe draws two pictures, so a failure reported again for the second
        // would show up as an extra line.
        EXPECT_EQ(r.err, c.says + "\n") << place << ", " << c.output;
        EXPECT_EQ(r.out, kProbeOut) << place << ", " << c.output << ": standard output flushed first";
    }
}

bool is_root()
{
    return geteuid() == 0;
}

} // namespace

TEST(SimFailuresTest, ADeviceThatTakesNothing)
{
    const std::string dir = scratch_dir("device");
    // The snapshot and recording settings go by the file's ending, so the full device also gets a
    // name in .png and one in .gif.
    const std::string full = full_device(dir), png = full_device(dir, "full.png"), gif = full_device(dir, "full.gif");
    const std::string no_space = ": No space left on device";
    // The frames setting wants a directory, so it fails earlier than the others: no directory can
    // be made where a device stands, hence the different reason.
    expect_said_once({{"trace", {{"OSTREL_SIM_TRACE", full}}, "sim: cannot write " + full + no_space},
                      {"snapshot", {{"OSTREL_SIM_SNAPSHOT", png}}, "sim: cannot write " + png + no_space},
                      {"recording", {{"OSTREL_SIM_RECORD", gif}}, "sim: cannot write " + gif + no_space},
                      {"frames", {{"OSTREL_SIM_FRAMES", full}},
                       "sim: cannot create the frames directory " + full + ": Not a directory"}},
                     "a full device");
    // The statistics on a standard error that takes nothing: nowhere to say
    // it, so the status alone tells.
    const ProcessResult r = probe({{"OSTREL_SIM_STATS", "1"}}, [full] {
        const int fd = open(full.c_str(), O_WRONLY);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
            _exit(125);
    });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, kProbeOut);
}

TEST(SimFailuresTest, AFullFileSystem)
{
    SKIP_UNDER_EMULATION("needs a mount namespace of its own");
    if (!is_root())
        GTEST_SKIP() << "mounting a tmpfs of its own needs root";
    const std::string dir = scratch_dir("tmpfs");
    const std::string no_space = ": No space left on device";
    // On the full file system the frames directory itself can still be made, so the line names the
    // first picture, 000001.pbm, and the second picture adds no line.
    expect_said_once(
        {{"trace", {{"OSTREL_SIM_TRACE", dir + "/trace"}}, "sim: cannot write " + dir + "/trace" + no_space},
         {"snapshot", {{"OSTREL_SIM_SNAPSHOT", dir + "/g.pbm"}}, "sim: cannot write " + dir + "/g.pbm" + no_space},
         {"recording", {{"OSTREL_SIM_RECORD", dir + "/r.gif"}}, "sim: cannot write " + dir + "/r.gif" + no_space},
         {"frames", {{"OSTREL_SIM_FRAMES", dir + "/f"}}, "sim: cannot write " + dir + "/f/000001.pbm" + no_space}},
        "a full tmpfs", with_full_tmpfs(dir));
}

TEST(SimFailuresTest, ADirectoryThatCannotBeWritten)
{
    if (!is_root())
        GTEST_SKIP() << "switching to a user who may not write here needs root";
    const std::string dir = scratch_dir("unwritable");
    const std::string denied = ": Permission denied";
    // Root makes dir before the child changes user. Here the frames directory cannot be made at
    // all, so its line names the directory and not a picture.
    expect_said_once(
        {{"trace", {{"OSTREL_SIM_TRACE", dir + "/trace"}}, "sim: cannot write " + dir + "/trace" + denied},
         {"snapshot", {{"OSTREL_SIM_SNAPSHOT", dir + "/g.png"}}, "sim: cannot write " + dir + "/g.png" + denied},
         {"recording", {{"OSTREL_SIM_RECORD", dir + "/r.gif"}}, "sim: cannot write " + dir + "/r.gif" + denied},
         {"frames", {{"OSTREL_SIM_FRAMES", dir + "/f"}}, "sim: cannot create the frames directory " + dir + "/f" + denied}},
        "a directory of root's, as nobody", as_nobody());
}

TEST(SimFailuresTest, AStatusTheProgramChoseStays)
{
    const std::string dir = scratch_dir("chosen");
    const std::string full = full_device(dir);
    // The failed start-up makes the probe return 1. The trace then fails too and adds its line,
    // but 2 replaces only a status of 0.
    const ProcessResult r = probe({{"OSTREL_SIM_FAIL", "init"}, {"OSTREL_SIM_TRACE", full}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sim: the board was told to fail its start-up (OSTREL_SIM_FAIL=init)\nsim: cannot write " + full +
                         ": No space left on device\n");
}

TEST(SimFailuresTest, LinkPlantedWhereATemporaryFileOnceWentIsNotWrittenThrough)
{
    const std::string dir = scratch_dir("planted");
    const std::string victim = dir + "/victim", snapshot = dir + "/glass.pbm";
    {
        FILE *f = fopen(victim.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("keep me", f);
        fclose(f);
    }
    // The child keeps its process id when it becomes the probe.
    const ProcessResult r = probe({{"OSTREL_SIM_SNAPSHOT", snapshot}}, [&] {
        // The name needs the child's own process id, say glass.pbm.tmp1234, so the link can only
        // be made in here. A plain fopen for writing would follow it and empty the victim.
        if (symlink(victim.c_str(), (snapshot + ".tmp" + std::to_string(getpid())).c_str()) != 0)
            _exit(125);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(victim), "keep me");
    sim::Glass g;
    ASSERT_TRUE(sim::read_pbm(snapshot, g));
    EXPECT_EQ(g.lit, probe_glass(2).lit);
}
