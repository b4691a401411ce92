/*
 * Reads a picture file into 8-bit grey and scales it to the square panel. read_picture() picks a
 * reader by the file's first bytes; each reader checks the size, decodes, and returns an empty
 * string or the reason it refused. Transparent parts become black, as do places a GIF frame does
 * not cover. fit() then averages the grey pixels down or up to the panel's side, keeps the aspect
 * and centres the result on black.
 */
#include "image_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "BMP_input.h"

namespace show {

namespace {

// The weights add up to 1000, so white stays exactly 255 and the result fits a byte; the 500
// rounds to nearest. Pure red gives (76245 + 500) / 1000 = 76.
uint8_t luma(int r, int g, int b)
{
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

std::string too_large(uint64_t w, uint64_t h)
{
    return "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " is too large (at most " +
           std::to_string(kMaxPixels) + " pixels)";
}

bool size_ok(uint64_t w, uint64_t h, std::string &why)
{
    if (w == 0 || h == 0) {
        why = "an empty picture";
        return false;
    }
    // The sides are tested first, so the product is only formed from two sides that are each
    // within the limit.
    if (w > kMaxPixels || h > kMaxPixels || w * h > kMaxPixels) {
        why = too_large(w, h);
        return false;
    }
    return true;
}

// unique_ptr calls this only for a pointer that is not null, so a failed fopen needs no test here.
struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// ---- PNG, through libpng: every kind made 8-bit RGBA.

struct PngFailure {
    jmp_buf jump;
    char message[160] = "";
};

// libpng requires that its error handler does not return. The text is copied into the caller's
// PngFailure first, cut to fit, and the jump then lands at the setjmp in read_png().
void png_failed(png_structp png, png_const_charp message)
{
    auto *f = static_cast<PngFailure *>(png_get_error_ptr(png));
    snprintf(f->message, sizeof f->message, "%s", message);
    longjmp(f->jump, 1);
}

void png_warned(png_structp, png_const_charp) {}

std::string read_png(FILE *file, Grey &out)
{
    PngFailure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        // Serves both failures: libpng accepts a null png here, and frees the read struct when
        // only the info struct is missing.
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory";
    }
    // On the heap, reached through a pointer set before the jump can come,
    // so that a jump back leaves nothing of them in registers.
    struct Buffers {
        std::vector<uint8_t> rgba;
        std::vector<png_bytep> rows;
    };
    const auto buffers = std::make_unique<Buffers>();
    std::vector<uint8_t> &rgba = buffers->rgba;
    std::vector<png_bytep> &rows = buffers->rows;
    // Returns 0 when first passed; a libpng error in the calls below comes back here with 1. The
    // pixel buffers are freed by their unique_ptr on return.
    if (setjmp(failure.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::string("not a PNG it can read: ") + failure.message;
    }
    png_init_io(png, file);
    png_set_user_limits(png, kMaxPixels, kMaxPixels);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    std::string why;
    // Refused from the header alone, before memory for the pixels is taken.
    if (!size_ok(w, h, why)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return why;
    }
    // Palettes, low-depth grey and transparency chunks are expanded, 16 bits cut to 8, grey made
    // RGB, and an opaque alpha added where there is none. Each pixel is then 4 bytes, which the
    // buffer size below relies on. The requests must come before png_read_update_info, which puts
    // them into effect.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rgba.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(h);
    // The row pointers point into rgba, so it must not be resized after this.
    for (png_uint_32 y = 0; y < h; y++)
        rows[y] = rgba.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    // Reads on to the end of the file, so an error after the pixels still refuses the picture
    // while out is untouched.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out.pixels.size(); i++) {
        const uint8_t *p = &rgba[4 * i];
        // Blends over black: grey 200 at alpha 128 becomes 25600 / 255 = 100.
        out.pixels[i] = static_cast<uint8_t>(luma(p[0], p[1], p[2]) * p[3] / 255);
    }
    return "";
}

// ---- JPEG, through libjpeg(-turbo): decoded as grey, at a fraction of its
// size where that still covers the panel.

struct JpegFailure {
    // Must stay the first member: libjpeg hands back a pointer to it, which the two handlers cast
    // to the whole struct.
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool ended_early = false;
};

// libjpeg requires that this does not return. The message stays in the manager, and read_jpeg()
// formats it after the jump.
void jpeg_failed(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<JpegFailure *>(cinfo->err)->jump, 1);
}

// Warnings are not printed; a file that ends early is refused once read.
void jpeg_warned(j_common_ptr cinfo, int level)
{
    auto *f = reinterpret_cast<JpegFailure *>(cinfo->err);
    // Negative levels are warnings, the others trace messages. On an early end libjpeg only warns
    // and carries on as if the image were finished, so the flag is the one sign of it.
    if (level < 0 && f->manager.msg_code == JWRN_JPEG_EOF)
        f->ended_early = true;
}

std::string read_jpeg(FILE *file, Grey &out)
{
    // Zeroed, so that destroying it is harmless even if jpeg_create_decompress fails before it has
    // set anything up.
    jpeg_decompress_struct cinfo {};
    JpegFailure failure;
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpeg_failed;
    failure.manager.emit_message = jpeg_warned;
    const auto buffer = std::make_unique<std::vector<uint8_t>>(); // as for a PNG
    std::vector<uint8_t> &pixels = *buffer;
    if (setjmp(failure.jump)) {
        char message[JMSG_LENGTH_MAX];
        failure.manager.format_message(reinterpret_cast<j_common_ptr>(&cinfo), message);
        jpeg_destroy_decompress(&cinfo);
        return std::string("not a JPEG it can read: ") + message;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // Set after the header is read, because jpeg_read_header fills in the default output settings.
    cinfo.out_color_space = JCS_GRAYSCALE;
    // The smallest eighth that still covers the panel in both directions.
    const JDIMENSION w = cinfo.image_width, h = cinfo.image_height;
    // Starts at full size, so a small picture is never enlarged here. For 1024 x 768 the loop
    // stops at 2/8, giving 256 x 192, since 1/8 would leave only 96 rows.
    cinfo.scale_num = 8;
    cinfo.scale_denom = 8;
    while (cinfo.scale_num > 1 && static_cast<uint64_t>(w) * (cinfo.scale_num - 1) / 8 >= 128 &&
           static_cast<uint64_t>(h) * (cinfo.scale_num - 1) / 8 >= 128)
        cinfo.scale_num--;
    jpeg_calc_output_dimensions(&cinfo);
    std::string why;
    // The limit applies to the decoded size, so a large photograph passes when its reduced form
    // fits.
    if (!size_ok(cinfo.output_width, cinfo.output_height, why)) {
        jpeg_destroy_decompress(&cinfo);
        return why;
    }
    jpeg_start_decompress(&cinfo);
    const JDIMENSION ow = cinfo.output_width, oh = cinfo.output_height;
    pixels.resize(static_cast<size_t>(ow) * oh);
    // jpeg_read_scanlines advances output_scanline, which both picks the next row's place and ends
    // the loop.
    while (cinfo.output_scanline < oh) {
        JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * ow;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (failure.ended_early)
        return "the JPEG data ends early";
    out.width = static_cast<int>(ow);
    out.height = static_cast<int>(oh);
    out.pixels = std::move(pixels);
    return "";
}

// ---- GIF, through giflib: the first frame on its screen.

// giflib has no text for some of its codes.
std::string gif_reason(int code)
{
    const char *text = GifErrorString(code);
    return std::string("not a GIF it can read: ") + (text ? text : "error " + std::to_string(code));
}

std::string read_gif(const std::string &path, Grey &out)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr)
        return gif_reason(error);
    // Closes the GIF on the refusals below. The reason is built before the call, so gif->Error is
    // read while gif still exists.
    const auto refuse = [&](const std::string &why) {
        DGifCloseFile(gif, &error);
        return why;
    };
    const auto gif_error = [&] { return refuse(gif_reason(gif->Error)); };
    std::string why;
    if (!size_ok(static_cast<uint64_t>(gif->SWidth), static_cast<uint64_t>(gif->SHeight), why))
        return refuse(why);
    // No pixel index is negative, so -1 means that nothing is transparent.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return gif_error();
        if (type == TERMINATE_RECORD_TYPE)
            return refuse("a GIF without a picture");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return gif_error();
            // block[0] is the length, bit 0 of block[1] says that a transparent index is given,
            // and block[4] is that index. The extension comes ahead of its image, so the index is
            // kept until the image is read.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 && (block[1] & 1) != 0)
                transparent = block[4];
            // The remaining sub-blocks must be read to the end, or the next record type would be
            // taken from the middle of the extension.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return gif_error();
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return gif_error();
        const GifImageDesc &d = gif->Image;
        // A frame's own colours win over those of the whole file.
        const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (map == nullptr)
            return refuse("a GIF without colours");
        if (d.Width <= 0 || d.Height <= 0 || static_cast<uint64_t>(d.Width) > kMaxPixels)
            return refuse("a GIF frame of " + std::to_string(d.Width) + " x " + std::to_string(d.Height));
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        // The whole screen starts black; pixels that are skipped below keep that value.
        out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
        std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
        // Interlaced rows come in four passes.
        static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        const int passes = d.Interlace ? 4 : 1;
        // For 10 interlaced rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        for (int pass = 0; pass < passes; pass++)
            for (int r = d.Interlace ? start[pass] : 0; r < d.Height; r += d.Interlace ? step[pass] : 1) {
                // Rows outside the screen are decoded too, because the compressed data can only be
                // read in sequence.
                if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
                    return gif_error();
                const int y = d.Top + r;
                if (y < 0 || y >= out.height)
                    continue;
                for (int c = 0; c < d.Width; c++) {
                    const int x = d.Left + c;
                    const int index = line[static_cast<size_t>(c)];
                    if (x < 0 || x >= out.width || index == transparent || index >= map->ColorCount)
                        continue;
                    const GifColorType &col = map->Colors[index];
                    out.pixels[static_cast<size_t>(y) * out.width + x] = luma(col.Red, col.Green, col.Blue);
                }
            }
        DGifCloseFile(gif, &error);
        return "";
    }
}

// ---- BMP, through the project's BMP input: uncompressed 1, 4, 8, 16, 24
// and 32 bits a pixel, palettes and bit fields, bottom-up and top-down.

uint32_t le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A colour channel by its mask, scaled to 0 to 255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    // Finds the lowest set bit and the run of ones from there: 0x03E0 gives shift 5 and 5 bits. A
    // zero mask returns early, as the search for a set bit would not end.
    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (m == 0)
            return;
        while (((m >> shift) & 1) == 0)
            shift++;
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1) != 0)
            bits++;
    }
    int of(uint32_t v) const
    {
        if (bits == 0)
            return 0;
        const uint32_t max = bits >= 32 ? UINT32_MAX : (1u << bits) - 1;
        // Rounded to nearest, so that a full channel gives 255: 16 of 31 becomes (4080 + 15) / 31
        // = 132.
        return static_cast<int>((static_cast<uint64_t>((v & mask) >> shift) * 255 + max / 2) / max);
    }
};

std::string read_bmp(const std::string &path, Grey &out)
{
    bmp::Input in(nullptr);
    if (!in.open(path.c_str()))
        return strerror(errno);
    // Room for the 14-byte file header and the longest info header accepted; the range check on
    // info_size keeps the second read inside it.
    uint8_t head[14 + 124] = {};
    const size_t got = in.read(head, 14 + 4);
    if (got < 18)
        return "a BMP too short for its headers";
    const uint32_t offset = le32(head + 10), info_size = le32(head + 14);
    if (info_size < 40 || info_size > 124)
        return "a BMP header of " + std::to_string(info_size) + " bytes (40 to 124 are read)";
    // info_size counts its own 4 bytes, which have been read already.
    if (in.read(head + 18, info_size - 4) < info_size - 4)
        return "a BMP too short for its headers";
    const uint8_t *info = head + 14;
    const int32_t w = static_cast<int32_t>(le32(info + 4)), h_signed = static_cast<int32_t>(le32(info + 8));
    const uint16_t bits = le16(info + 14);
    const uint32_t compression = le32(info + 16), colours_used = le32(info + 32);
    const bool top_down = h_signed < 0;
    // Widened before the sign is changed, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const int64_t h = top_down ? -static_cast<int64_t>(h_signed) : h_signed;
    std::string why;
    if (w <= 0 || h <= 0 || !size_ok(static_cast<uint64_t>(w), static_cast<uint64_t>(h), why))
        return w <= 0 || h <= 0 ? "a BMP of " + std::to_string(w) + " x " + std::to_string(h_signed) : why;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "a BMP of " + std::to_string(bits) + " bits a pixel";
    // 0: plain; 3: bit fields (16 and 32 bits); RLE and embedded JPEG/PNG are not read.
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32)))
        return "a compressed BMP (method " + std::to_string(compression) + ")";

    Channel r, g, b;
    if (compression == 3) {
        uint8_t masks[12];
        // Headers of 52 bytes or more contain the masks; after a shorter one they come next in the
        // file and are read from there.
        if (info_size >= 52)
            std::memcpy(masks, info + 40, 12);
        else if (in.read(masks, 12) < 12)
            return "a BMP too short for its bit fields";
        r = Channel(le32(masks));
        g = Channel(le32(masks + 4));
        b = Channel(le32(masks + 8));
    } else if (bits == 16) {
        // Plain 16-bit pixels hold 5 bits for each colour, with the top bit unused.
        r = Channel(0x7C00), g = Channel(0x03E0), b = Channel(0x001F);
    } else if (bits >= 24) {
        r = Channel(0xFF0000), g = Channel(0x00FF00), b = Channel(0x0000FF);
    }
    std::vector<uint8_t> palette;
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        // Zero means a full palette, and a count beyond what the pixel depth can address is cut to
        // that.
        const uint32_t n = colours_used == 0 || colours_used > most ? most : colours_used;
        std::vector<uint8_t> quads(4 * n);
        if (in.read(quads.data(), quads.size()) < quads.size())
            return "a BMP too short for its palette";
        // Sized for every index the depth allows, so a pixel beyond the stored colours finds
        // black: at 4 bits with 10 colours, entries 10 to 15 stay 0.
        palette.assign(most, 0);
        for (uint32_t i = 0; i < n; i++)
            palette[i] = luma(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]);
    }
    // Input has been read in file order up to here, so the pixel data must start at or after this
    // point.
    switch (in.skip_to(offset)) {
    case bmp::Input::Skip::Done:
        break;
    case bmp::Input::Skip::Behind:
        return "a BMP whose pixel data starts inside its headers";
    case bmp::Input::Skip::Short:
        return in.error() ? strerror(in.error()) : "a BMP without pixel data";
    }
    // Rows are padded to 4 bytes: 10 pixels of 24 bits take 30 bytes and are stored in 32.
    const size_t row_bytes = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
    std::vector<uint8_t> row(row_bytes);
    out.width = w;
    out.height = static_cast<int>(h);
    out.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int64_t i = 0; i < h; i++) {
        if (in.read(row.data(), row_bytes) < row_bytes)
            return in.error() ? strerror(in.error()) : "the BMP's pixel data ends early";
        // Without a negative height the file starts with the bottom row, so row 0 goes to h - 1.
        uint8_t *dst = &out.pixels[static_cast<size_t>(top_down ? i : h - 1 - i) * static_cast<size_t>(w)];
        for (int x = 0; x < w; x++) {
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12,
                // so byte 1 is shifted by 0 and its low half is the index.
                const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                dst[x] = palette[static_cast<size_t>(index)];
                continue;
            }
            const uint8_t *p = &row[static_cast<size_t>(x) * (bits / 8)];
            const uint32_t v = bits == 16 ? le16(p) : bits == 24 ? (p[0] | p[1] << 8 | p[2] << 16) : le32(p);
            dst[x] = luma(r.of(v), g.of(v), b.of(v));
        }
    }
    return "";
}

} // namespace

// The file's name plays no part in the choice. On failure out is left empty, even when a reader
// had already filled some of it.
std::string read_picture(const std::string &path, Grey &out)
{
    out = Grey{};
    File file(fopen(path.c_str(), "rb"));
    if (!file)
        return strerror(errno);
    uint8_t magic[8] = {};
    const size_t n = fread(magic, 1, sizeof magic, file.get());
    if (ferror(file.get()))
        return strerror(errno);
    // The PNG and JPEG readers go on with this handle and need it at the first byte; the other two
    // open the path themselves.
    rewind(file.get());
    std::string why;
    if (n >= 8 && png_sig_cmp(magic, 0, 8) == 0)
        why = read_png(file.get(), out);
    else if (n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
        why = read_jpeg(file.get(), out);
    else if (n >= 6 && (std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0))
        why = read_gif(path, out);
    else if (n >= 2 && magic[0] == 'B' && magic[1] == 'M')
        why = read_bmp(path, out);
    else
        why = "not a PNG, JPEG, GIF or BMP picture";
    if (!why.empty())
        out = Grey{};
    return why;
}

// Averages by area in two passes, first along the rows and then down the columns, in whole numbers
// with a single rounding at the end. An empty picture gives an all-black panel.
std::array<uint8_t, video::kGreyBytes> fit(const Grey &picture)
{
    constexpr int side = video::kSide;
    std::array<uint8_t, video::kGreyBytes> grey{};
    const int64_t W = picture.width, H = picture.height;
    if (W <= 0 || H <= 0)
        return grey;
    // The larger side becomes 128; the other keeps the aspect, rounded.
    const int64_t w = W >= H ? side : std::max<int64_t>(1, (W * side + H / 2) / H);
    // 640 x 480 gives w = 128 and h = (61440 + 320) / 640 = 96. The lower bound of 1 keeps a very
    // thin picture visible: 2000 x 5 would otherwise round to no rows.
    const int64_t h = H >= W ? side : std::max<int64_t>(1, (H * side + W / 2) / W);
    // Each panel pixel covers W / w by H / h source pixels: in units of
    // 1 / (w * h) of a source pixel everything is whole. Rows first.
    std::vector<uint64_t> across(static_cast<size_t>(w * H));
    for (int64_t y = 0; y < H; y++) {
        const uint8_t *src = &picture.pixels[static_cast<size_t>(y * W)];
        for (int64_t x = 0; x < w; x++) {
            // Source span [x * W, (x + 1) * W) in units of 1 / w pixel.
            const int64_t lo = x * W, hi = (x + 1) * W;
            uint64_t sum = 0;
            // Visits each source pixel the span touches, weighted by the overlap. With W = 320 and
            // w = 128, x = 1 spans 320 to 640: pixel 2 counts 64, pixels 3 and 4 count 128 each,
            // together 320 = W.
            for (int64_t s = lo / w; s * w < hi; s++) {
                const int64_t a = std::max(lo, s * w), b = std::min(hi, (s + 1) * w);
                sum += static_cast<uint64_t>(src[s]) * static_cast<uint64_t>(b - a);
            }
            across[static_cast<size_t>(y * w + x)] = sum; // over W units
        }
    }
    // Centres the picture: 96 rows leave 16 black ones above and 16 below.
    const int64_t left = (side - w) / 2, top = (side - h) / 2;
    for (int64_t y = 0; y < h; y++) {
        const int64_t lo = y * H, hi = (y + 1) * H;
        for (int64_t x = 0; x < w; x++) {
            uint64_t sum = 0;
            for (int64_t s = lo / h; s * h < hi; s++) {
                const int64_t a = std::max(lo, s * h), b = std::min(hi, (s + 1) * h);
                sum += across[static_cast<size_t>(s * w + x)] * static_cast<uint64_t>(b - a);
            }
            // The weights of both passes multiply to W * H in total, so dividing by it gives the
            // average, at most 255.
            const uint64_t units = static_cast<uint64_t>(W * H);
            grey[static_cast<size_t>((top + y) * side + left + x)] = static_cast<uint8_t>((sum + units / 2) / units);
        }
    }
    return grey;
}

} // namespace show
