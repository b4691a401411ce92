#include "gif_recorder.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "replacing_file.h"
#include "write_failure.h"

namespace sim {

namespace {

// Browsers show a frame of less than 2 cs for 10 cs, which would slow a fast
// animation down; a picture shown that briefly gives way to the next.
constexpr uint64_t kMinDelayCs = 2;
constexpr uint64_t kMaxDelayCs = 65535; // the field is 16 bits

uint64_t centiseconds(uint64_t ns)
{
    return (ns + 5000000) / 10000000;
}

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x1, y1 past the end
};

// The smallest rectangle holding every pixel that differs; 1 x 1 when none does.
Box changed(const Glass &from, const Glass &to)
{
    Box b{Glass::kSize, Glass::kSize, 0, 0};
    for (int y = 0; y < Glass::kSize; y++)
        for (int x = 0; x < Glass::kSize; x++)
            if (from.at(x, y) != to.at(x, y)) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    return b.x1 ? b : Box{0, 0, 1, 1};
}

} // namespace

struct GifRecorder::State {
    std::string path;
    int scale;
    std::unique_ptr<files::ReplacingFile> out; // null once finished
    FILE *sink = nullptr;               // where giflib's bytes go
    GifFileType *gif = nullptr;
    int error = 0;
    WriteFailure failure;
    Glass shown;      // what the frames written so far add up to
    bool any = false; // whether a frame was written
    Glass pending;    // the latest picture, waiting for its duration
    bool has_pending = false;
    uint64_t pending_cs = 0;

    static int put(GifFileType *gif, const GifByteType *bytes, int n)
    {
        auto *s = static_cast<State *>(gif->UserData);
        if (!s->sink)
            return n; // a recording given up: giflib's last bytes go nowhere
        if (fwrite(bytes, 1, static_cast<size_t>(n), s->sink) == static_cast<size_t>(n))
            return n;
        s->fail(errno);
        return 0;
    }

    void fail(int err)
    {
        if (error)
            return;
        error = err ? err : EIO;
        failure.report(path, error);
    }

    // giflib's own failures (memory, or a write already recorded by put).
    bool check(int result)
    {
        if (result == GIF_ERROR)
            fail(EIO);
        return error == 0;
    }

    void start()
    {
        out = std::make_unique<files::ReplacingFile>(path);
        if (!out->file())
            return fail(errno);
        sink = out->file();
        int err = 0;
        gif = EGifOpen(this, put, &err);
        if (!gif)
            return fail(ENOMEM);
        GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
        ColorMapObject *map = GifMakeMapObject(2, colours);
        const int side = Glass::kSize * scale;
        EGifSetGifVersion(gif, true);
        const bool ok = map && check(EGifPutScreenDesc(gif, side, side, 1, 0, map));
        GifFreeMapObject(map);
        if (!ok)
            return fail(ENOMEM);
        // Loop for ever.
        static const GifByteType netscape[] = "NETSCAPE2.0";
        static const GifByteType loop[] = {1, 0, 0};
        if (check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE)) &&
            check(EGifPutExtensionBlock(gif, 11, netscape)) && check(EGifPutExtensionBlock(gif, 3, loop)))
            check(EGifPutExtensionTrailer(gif));
    }

    // One frame: what changed from shown to glass, then shown for delay_cs.
    void frame(const Glass &glass, uint64_t delay_cs)
    {
        const uint64_t part = std::min(delay_cs, kMaxDelayCs);
        GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, static_cast<int>(part), NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        const Box b = any ? changed(shown, glass) : Box{0, 0, Glass::kSize, Glass::kSize};
        const int w = (b.x1 - b.x0) * scale;
        if (!check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof ext, ext)) ||
            !check(EGifPutImageDesc(gif, b.x0 * scale, b.y0 * scale, w, (b.y1 - b.y0) * scale, false, nullptr)))
            return;
        std::vector<GifPixelType> row(static_cast<size_t>(w));
        for (int y = b.y0; y < b.y1; y++) {
            for (int x = 0; x < w; x++)
                row[static_cast<size_t>(x)] = glass.at(b.x0 + x / scale, y) ? 1 : 0;
            for (int i = 0; i < scale; i++)
                if (!check(EGifPutLine(gif, row.data(), w)))
                    return;
        }
        shown = glass;
        any = true;
        // A longer showing continues in frames that change nothing.
        if (delay_cs > part)
            frame(glass, delay_cs - part);
    }

    void flush_pending(uint64_t now_cs)
    {
        if (!has_pending) {
            // Nothing settled: the glass stayed dark.
            pending = Glass{};
            pending_cs = now_cs;
        }
        frame(pending, std::max(now_cs - pending_cs, kMinDelayCs));
        has_pending = false;
    }

    // Copies what the recording holds so far into to.
    bool copy_into(FILE *to)
    {
        if (fflush(out->file()) != 0)
            return false;
        const int fd = fileno(out->file());
        char buf[65536];
        off_t at = 0;
        ssize_t n;
        while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
            if (fwrite(buf, 1, static_cast<size_t>(n), to) != static_cast<size_t>(n))
                return false;
            at += n;
        }
        return n == 0;
    }

    // Frees giflib's state; whatever it still writes is dropped.
    void drop()
    {
        sink = nullptr;
        if (gif)
            EGifCloseFile(gif, nullptr);
        gif = nullptr;
    }
};

GifRecorder::GifRecorder(const std::string &path, int scale) : state_(std::make_unique<State>())
{
    state_->path = path;
    state_->scale = std::max(scale, 1);
    state_->start();
}

GifRecorder::~GifRecorder()
{
    state_->drop();
}

void GifRecorder::picture(const Glass &glass, uint64_t now_ns)
{
    State &s = *state_;
    if (s.error || !s.out)
        return;
    const uint64_t cs = centiseconds(now_ns);
    if (s.has_pending && glass.lit == s.pending.lit)
        return;
    if (s.has_pending && cs - s.pending_cs >= kMinDelayCs)
        s.flush_pending(cs);
    if (!s.has_pending)
        s.pending_cs = cs;
    s.pending = glass;
    s.has_pending = true;
}

void GifRecorder::paused(const Glass &glass, uint64_t now_ns)
{
    if (state_->has_pending)
        picture(glass, now_ns);
}

void GifRecorder::close(const Moment &m)
{
    State &s = *state_;
    if (s.error || !s.out || s.out->direct())
        return; // a pipe or a device gets the recording once, at the end
    // The copy ends with the latest picture, shown until now; the recording
    // itself keeps that picture waiting, since it may be shown for longer.
    files::ReplacingFile copy(s.out->target());
    if (!copy.file() || !s.copy_into(copy.file()))
        return s.fail(errno);
    const Glass shown = s.shown;
    const bool any = s.any, has_pending = s.has_pending;
    s.sink = copy.file();
    s.flush_pending(centiseconds(m.now_ns));
    s.sink = s.out->file();
    s.shown = shown;
    s.any = any;
    s.has_pending = has_pending;
    if (s.error)
        return;
    if (fputc(';', copy.file()) == EOF || !copy.commit())
        s.fail(errno);
}

void GifRecorder::exit(const Moment &m, bool)
{
    State &s = *state_;
    if (!s.out)
        return;
    if (!s.error) {
        s.flush_pending(centiseconds(m.now_ns));
        const int result = EGifCloseFile(s.gif, nullptr); // writes the trailer
        s.gif = nullptr;
        if (s.check(result) && !s.out->commit())
            s.fail(errno);
    }
    s.drop();
    s.out.reset();
}

int GifRecorder::error() const
{
    return state_->error;
}

} // namespace sim
