// Files that are streams: a FIFO is read forward to its pixel data, and an open
// or a read that a signal interrupts is tried again or ends the read, as the
// stop hook says.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "bmp_fixture.h"
#include "emulation.h"

using namespace bmptest;

namespace {

size_t open_fds()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/fd"))
        n++;
    return n;
}

bool write_all(int fd, const uint8_t *p, size_t n)
{
    while (n > 0) {
        const ssize_t done = write(fd, p, n);
        if (done <= 0)
            return false;
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// What the stop hook was asked, and what it answers.
std::atomic<int> asked{0};
std::atomic<int> answer{0};

// Signals handled. A reader that has not asked the hook after this many
// never will: the test goes on, and fails, instead of waiting for it.
std::atomic<int> handled{0};
constexpr int kGiveUp = 20000;

bool asked_more_than(int n)
{
    return asked > n || handled > kGiveUp;
}

// SIGUSR1 interrupts blocking calls while it lives (no SA_RESTART), as in a
// program that wants Ctrl-C to end a read that waits.
class Interrupting {
public:
    Interrupting()
    {
        struct sigaction sa = {};
        sa.sa_handler = [](int) { handled++; };
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, &old_);
        handled = 0;
    }
    ~Interrupting() { sigaction(SIGUSR1, &old_, nullptr); }
    Interrupting(const Interrupting &) = delete;
    Interrupting &operator=(const Interrupting &) = delete;

private:
    struct sigaction old_ = {};
};

// A FIFO and the threads around a read of it: a writer and signallers, each
// waiting for its moment, and each ending once the read has returned, so that
// a reader that goes wrong fails the test instead of hanging it.
class StreamTest : public BmpTest {
protected:
    using Condition = std::function<bool()>;

    void SetUp() override
    {
        BmpTest::SetUp();
        asked = 0;
        answer = 0;
        handled = 0;
        GUI_BMP_SetStopHook([] {
            asked++;
            return answer.load();
        });
        fifo = dir.file("pipe.bmp");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // A writer whose reader has gone gets EPIPE rather than the signal.
        old_pipe_ = signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override
    {
        finish();
        signal(SIGPIPE, old_pipe_);
        GUI_BMP_SetStopHook(nullptr);
        BmpTest::TearDown();
    }

    // Waits until `c` holds or the read has returned.
    void wait_for(const Condition &c) const
    {
        while (!c() && !returned)
            std::this_thread::yield();
    }

    // Writes into the FIFO from another thread: opens it once `may_open`
    // holds, writes the first `first` bytes, then, once `go_on` holds, the rest.
    void feed(const Bytes &bytes, size_t first = SIZE_MAX, Condition go_on = [] { return true; },
              Condition may_open = [] { return true; })
    {
        written = false;
        helpers.emplace_back([this, bytes, first, go_on, may_open] {
            wait_for(may_open);
            const int fd = open(fifo.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            const size_t n = std::min(first, bytes.size());
            EXPECT_TRUE(write_all(fd, bytes.data(), n));
            written = true;
            wait_for(go_on);
            EXPECT_TRUE(write_all(fd, bytes.data() + n, bytes.size() - n));
            close(fd);
        });
    }

    // Signals this thread again and again from another one, from the moment
    // `from` holds until `until` does: a signal that lands while the reader
    // waits interrupts the wait.
    void signal_between(Condition from, Condition until)
    {
        helpers.emplace_back([this, target = pthread_self(), from, until] {
            wait_for(from);
            while (!until() && !returned) {
                pthread_kill(target, SIGUSR1);
                std::this_thread::yield();
            }
        });
    }

    // Once `c` holds, a reader still waiting in open gets an end of file.
    void end_after(Condition c)
    {
        helpers.emplace_back([this, c] {
            wait_for(c);
            while (!returned) {
                const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    close(fd);
                std::this_thread::yield();
            }
        });
    }

    Console read_fifo(Reader r)
    {
        const Console con = run(r, fifo);
        finish();
        return con;
    }

    // Ends the helpers of a read, and leaves `returned` false for the helpers
    // of the next one.
    void finish()
    {
        returned = true;
        // A writer still waiting in open gets a reader.
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        for (auto &t : helpers)
            t.join();
        helpers.clear();
        if (fd >= 0)
            close(fd);
        returned = false;
    }

    // A file with `gap` bytes between the headers (and palette) and the pixel
    // data, at dir.file("src.bmp") too.
    Bytes file_with_gap(const Pic &p, size_t gap)
    {
        const std::string path = dir.file("src.bmp");
        write_pic(path, p);
        Bytes b = read_file<Bytes>(path);
        const uint32_t offset = b[10];
        b.insert(b.begin() + offset, gap, 0xEE);
        b[10] = static_cast<uint8_t>(offset + gap);
        b[11] = static_cast<uint8_t>((offset + gap) >> 8);
        write_file(path, b);
        return b;
    }

    std::string fifo;
    std::vector<std::thread> helpers;
    std::atomic<bool> returned{false};
    std::atomic<bool> written{false};

private:
    sighandler_t old_pipe_ = SIG_DFL;
};

TEST_F(StreamTest, FifoIsReadForwardToItsPixelDataAsAFileIs)
{
    for (const auto &r : kReaders) {
        SCOPED_TRACE(r.name);
        // More than one buffer of the standard library, with a gap before the data.
        const Bytes bytes = file_with_gap(pattern(128, 70, r.bits, 3), 300);
        Canvas from_file(128, 70, r.scale, 0x5A);
        const Console want = run(r.read, dir.file("src.bmp"));
        ASSERT_EQ(want.result, 0);
        EXPECT_EQ(want.err, "");

        Canvas c(128, 70, r.scale, 0x5A);
        feed(bytes);
        const Console got = read_fifo(r.read);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.out, want.out);
        EXPECT_EQ(got.err, "");
        EXPECT_TRUE(std::equal(c.data(), c.data() + c.size(), from_file.data()));
    }
}

TEST_F(StreamTest, FifoThatEndsBeforeItsDataOrWouldGoBackIsRefused)
{
    const Bytes whole = file_with_gap(pattern(8, 3, 1), 0);
    const auto with_offset = [&](uint32_t offset, size_t size) {
        Bytes b(whole.begin(), whole.begin() + static_cast<long>(size));
        for (int i = 0; i < 4; i++)
            b[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
        return b;
    };
    const struct {
        const char *what;
        Bytes bytes;
        std::string why;
    } cases[] = {
        {"headers only", with_offset(62, 62), "no pixel data at offset 62"},
        {"data offset past the end", with_offset(200, whole.size()), "no pixel data at offset 200"},
        {"data offset inside the headers", with_offset(20, whole.size()),
         "data offset 20 lies inside the headers, and the stream cannot seek back"},
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.what);
        Canvas c(8, 3, 2, 0x96);
        feed(cs.bytes);
        expect_refusal(read_fifo(GUI_ReadBmp), c, "pixel = 8 * 3\r\n", fifo, cs.why);
    }
}

TEST_F(StreamTest, StopAskedWhileWaitingEndsTheReadSilently)
{
    const Bytes bytes = file_with_gap(pattern(8, 3, 1), 0);
    const Interrupting signals;
    answer = 1;
    // Nobody ever opens the FIFO for writing; a writer stalls after 30
    // bytes, within the headers.
    for (const bool writes : {false, true}) {
        SCOPED_TRACE(writes ? "stalled writer" : "nobody writes");
        asked = 0;
        handled = 0;
        const size_t fds = open_fds();
        Canvas c(8, 3, 2, 0x96);
        // A reader that waited on all the same would get an end of file and
        // refuse the file.
        if (writes)
            feed(Bytes(bytes.begin(), bytes.begin() + 30), 30, [] { return asked_more_than(0); });
        else
            end_after([] { return asked_more_than(0); });
        signal_between([&] { return !writes || written; }, [] { return asked_more_than(0); });
        const Console con = read_fifo(GUI_ReadBmp);
        EXPECT_EQ(con.result, 1);
        EXPECT_GE(asked, 1);
        EXPECT_EQ(refused_status, -1); // no refusal
        EXPECT_EQ(con.out, "");
        EXPECT_EQ(con.err, "");
        EXPECT_TRUE(c.unchanged());
        EXPECT_EQ(open_fds(), fds);
    }
}

TEST_F(StreamTest, InterruptedOpenAndReadAreTriedAgainWhenNoStopIsAsked)
{
    // Its signals must land while the reader waits in open and read; an
    // emulator's own steps around each call widen the moments they miss
    // (seen failing once under qemu, never natively).
    SKIP_UNDER_EMULATION("signals timed against the reader's waits");
    const Bytes bytes = file_with_gap(pattern(40, 9, 1, 4), 0);
    Canvas from_file(40, 9, 2, 0x5A);
    const Console want = run(GUI_ReadBmp, dir.file("src.bmp"));

    Canvas c(40, 9, 2, 0x5A);
    const Interrupting signals;
    // The reader is signalled while it waits for a writer, which only comes
    // once the hook has been asked, then while it waits for the bytes after
    // the first 30, which only come once the hook has been asked again.
    std::atomic<int> asked_when_written{-1};
    signal_between([] { return true; }, [] { return asked_more_than(0); });
    feed(
        bytes, 30,
        [&] {
            if (asked_when_written < 0)
                asked_when_written = asked.load();
            return asked_more_than(asked_when_written);
        },
        [] { return asked_more_than(0); });
    signal_between([&] { return asked_when_written >= 0; }, [&] { return asked_more_than(asked_when_written); });
    const Console got = read_fifo(GUI_ReadBmp);
    EXPECT_GE(asked, 2);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, "");
    EXPECT_TRUE(std::equal(c.data(), c.data() + c.size(), from_file.data()));
}

} // namespace
