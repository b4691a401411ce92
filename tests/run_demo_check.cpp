// scripts/run-demo, run in a copy of the repository whose cmake, main and
// ostrel-frames are stand-ins: they keep a build directory's board the way
// the CMake cache does, and record what was run.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "emulation.h"
#include "run_process.h"

namespace fs = std::filesystem;

namespace {

void write_script(const std::string &path, const std::string &body)
{
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // chmod and before anyone runs it. A script still open for writing can fail to start with
    // "text file busy".
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

class RunDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_UNDER_EMULATION("the script and its stand-ins are programs of the build machine");
        repo_ = scratch_dir("repo");
        fs::create_directories(repo_ + "/scripts");
        // The script under test is the real one from the source tree; only what it calls is
        // replaced, and its builds and frames land in the scratch copy.
        fs::copy_file(std::string(SOURCE_DIR) + "/scripts/run-demo", repo_ + "/scripts/run-demo");
        write_script(repo_ + "/scripts/install-deps", "exit 0\n");
        // cmake -S . -B DIR ...: -DOSTREL_BOARD=X sets the cached board, -U
        // removes it (the default, sim, comes back), anything else keeps it.
        // cmake --build DIR --target T...: each program T, which records its
        // arguments; main also says which board it was built for.
        write_script(repo_ + "/bin/cmake", R"(
if [ "$1" = --build ]; then
  dir=$2
  board=$(sed -n 's/^OSTREL_BOARD:STRING=//p' "$dir/CMakeCache.txt")
  shift 2
  [ "${1:-}" = --target ] && shift
  for t in "$@"; do
    name=$t
    [ "$t" = main ] && name="main $board"
    printf '#!/bin/sh\necho "%s $*" >> %s/log\n' "$name" "$PWD" > "$dir/$t"
    chmod +x "$dir/$t"
  done
  exit 0
fi
dir= ; board= ; unset_board=0 ; previous=
for a in "$@"; do
  [ "$previous" = -B ] && dir=$a
  [ "$previous" = -D ] && a=-D$a
  case "$a" in -DOSTREL_BOARD=*|-DOSTREL_BOARD:STRING=*) board=${a#*=} ;; -UOSTREL_BOARD) unset_board=1 ;; esac
  previous=$a
done
mkdir -p "$dir"
cached=$(sed -n 's/^OSTREL_BOARD:STRING=//p' "$dir/CMakeCache.txt" 2>/dev/null)
[ "$unset_board" = 1 ] && cached=
[ -n "$board" ] || board=${cached:-sim}
echo "OSTREL_BOARD:STRING=$board" > "$dir/CMakeCache.txt"
)");
    }

    ProcessResult run_demo(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv{"/bin/bash", repo_ + "/scripts/run-demo"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_process(argv, {{"PATH", repo_ + "/bin:/usr/bin:/bin"}}, repo_);
    }

    // What the stand-ins recorded since the last call.
    std::string take_log()
    {
        const std::string log = read_file(repo_ + "/log");
        fs::remove(repo_ + "/log");
        return log;
    }

    // Both ends are included: 1 to 90 makes 90 files, each holding its own number so that a later
    // overwrite shows.
    void write_frames(int from, int to)
    {
        fs::create_directories(repo_ + "/frame128");
        for (int n = from; n <= to; n++)
            std::ofstream(repo_ + "/frame128/" + std::to_string(n) + ".bmp") << "frame " << n;
    }

    std::string repo_;
};

} // namespace

TEST_F(RunDemoTest, ABoardNamedOnceIsNotKeptForTheNextPlainRun)
{
    // As an earlier run-demo left it: build/run cached for the Linux board.
    fs::create_directories(repo_ + "/build/run");
    std::ofstream(repo_ + "/build/run/CMakeCache.txt") << "OSTREL_BOARD:STRING=linux\n";
    struct Step {
        std::vector<std::string> args;
        std::string ran;
    };
    // The steps share one repository and their order matters: each run without a board follows a
    // state that names linux. The expected line is program, board, then arguments, so it also
    // shows that the board option is not passed on to main.
    const Step steps[] = {
        {{}, "main sim ostrel\n"},
        {{"ostrel", "-DOSTREL_BOARD=linux"}, "main linux ostrel\n"},
        {{}, "main sim ostrel\n"},
        {{"ostrel", "-D", "OSTREL_BOARD=linux"}, "main linux ostrel\n"},
        {{"ostrel", "-DOSTREL_BOARD:STRING=linux"}, "main linux ostrel\n"},
        {{"ostrel"}, "main sim ostrel\n"},
    };
    for (const Step &s : steps) {
        const ProcessResult r = run_demo(s.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(take_log(), s.ran) << testing::PrintToString(s.args);
    }
    EXPECT_TRUE(fs::exists(repo_ + "/build/run-linux/main"));
}

TEST_F(RunDemoTest, EveryProgramThePagesRunFromBuildRunIsBuilt)
{
    std::set<std::string> programs;
    std::vector<fs::path> pages{fs::path(SOURCE_DIR) / "README.md"};
    for (const auto &entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs"))
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path());
    // The slash after "run" keeps build/run-linux/main out, and the name ends at the first other
    // character: "build/run/main ostrel" gives "main".
    const std::regex run("build/run/([A-Za-z0-9_-]+)");
    for (const fs::path &page : pages) {
        // The match iterators point into this string, so it has to outlive the loop.
        const std::string text = read_file(page.string());
        for (auto m = std::sregex_iterator(text.begin(), text.end(), run); m != std::sregex_iterator(); ++m)
            programs.insert((*m)[1]);
    }
    // Without this, pages that no longer match the pattern would leave the set empty and the test
    // would pass having checked nothing.
    ASSERT_TRUE(programs.count("main") && programs.count("ostrel-play")) << testing::PrintToString(programs);

    ASSERT_EQ(run_demo({}).status, 0);
    for (const std::string &program : programs)
        EXPECT_TRUE(fs::exists(repo_ + "/build/run/" + program)) << program << " is run from build/run but not built";
}

TEST_F(RunDemoTest, TheBuiltInFramesAreDrawnOnlyIntoAMissingOrEmptyFolder)
{
    EXPECT_EQ(run_demo({"ostrelbadapple"}).status, 0);
    EXPECT_EQ(take_log(), "ostrel-frames --out frame128\nmain sim ostrelbadapple\n");
    // The first run began with no folder at all; this one begins with an empty one.
    fs::remove_all(repo_ + "/frame128");
    fs::create_directory(repo_ + "/frame128");
    EXPECT_EQ(run_demo({"ostrelbadapple"}).status, 0);
    EXPECT_EQ(take_log(), "ostrel-frames --out frame128\nmain sim ostrelbadapple\n");

    // A set of one's own, complete: played as it is.
    write_frames(1, 13148);
    EXPECT_EQ(run_demo({"ostrelbadapple"}).status, 0);
    EXPECT_EQ(take_log(), "main sim ostrelbadapple\n");
}

TEST_F(RunDemoTest, FramesOfOnesOwnThatAreTooFewAreNeitherReplacedNorPlayed)
{
    // With notes.txt this makes 91 files, 90 of them frames, and leaves 13148 - 90 = 13058
    // missing, the numbers the message must give.
    write_frames(1, 90); // ostrel-frames --from clip.mp4 --count 90
    std::ofstream(repo_ + "/frame128/notes.txt") << "mine";
    const ProcessResult r = run_demo({"ostrelbadapple"});
    EXPECT_EQ(r.status, 1);
    // An empty log shows that neither ostrel-frames nor main was started.
    EXPECT_EQ(take_log(), "");
    EXPECT_NE(r.err.find("frame128/ holds 91 files, 90 of them frames the demo plays"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("frame128/1.bmp to frame128/13148.bmp, and 13058 of those are missing"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(repo_ + "/frame128/90.bmp"), "frame 90");
    EXPECT_EQ(std::distance(fs::directory_iterator(repo_ + "/frame128"), fs::directory_iterator()), 91);

    // The folder has to go first, as a file cannot be created under the name of an existing
    // directory. A plain file in its place is refused as well.
    fs::remove_all(repo_ + "/frame128");
    std::ofstream(repo_ + "/frame128") << "a file";
    EXPECT_EQ(run_demo({"ostrelbadapple"}).status, 1);
    EXPECT_EQ(take_log(), "");
}
