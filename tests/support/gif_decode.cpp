/*
 * Reads a whole GIF with giflib and replays its frames in order onto one screen buffer, from which
 * each frame's glass is sampled. Properties of the whole file (loops, cells_even) are gathered
 * along the way, and a deviation in one frame is enough to clear cells_even. A file that cannot be
 * read gives a test failure and a result without frames.
 */
#include "gif_decode.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

DecodedGif decode_gif(const std::string &path, int scale)
{
    DecodedGif d;
    int err = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif) {
        ADD_FAILURE() << path << ": " << GifErrorString(err);
        return d;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << path << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &err);
        return d;
    }
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    const ColorMapObject *map = gif->SColorMap;
    // A GIF may have no global colour map, hence the null test first.
    d.white_on_black = map && map->ColorCount == 2 && map->Colors[0].Red == 0 && map->Colors[0].Green == 0 &&
                       map->Colors[0].Blue == 0 && map->Colors[1].Red == 255 && map->Colors[1].Green == 255 &&
                       map->Colors[1].Blue == 255;
    // Starts black and is kept across frames: a frame that draws only its rectangle leaves the
    // rest as earlier frames made it.
    std::vector<uint8_t> screen(static_cast<size_t>(d.width * d.height));
    for (int i = 0; i < gif->ImageCount; i++) {
        const SavedImage &image = gif->SavedImages[i];
        // The loop request is two blocks, the application name and then its data: a 1 and a 16-bit
        // repeat count, where 0 means endless. Stopping one short of the end keeps `next` in
        // range.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; e++) {
            const ExtensionBlock &b = image.ExtensionBlocks[e], &next = image.ExtensionBlocks[e + 1];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 && next.Bytes[0] == 1 &&
                next.Bytes[1] == 0 && next.Bytes[2] == 0)
                d.loops = true;
        }
        GraphicsControlBlock gcb{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK) << "frame " << i;
        // The replay never restores or clears a rectangle, so it matches a viewer only with this
        // disposal mode.
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT) << "frame " << i;
        const GifImageDesc &desc = image.ImageDesc;
        for (int y = 0; y < desc.Height; y++)
            for (int x = 0; x < desc.Width; x++)
                screen[static_cast<size_t>((desc.Top + y) * d.width + desc.Left + x)] =
                    image.RasterBits[y * desc.Width + x];
        GifFrame f;
        f.delay_cs = gcb.DelayTime;
        f.left = desc.Left;
        f.top = desc.Top;
        f.width = desc.Width;
        f.height = desc.Height;
        // Each pixel is compared with the top left of its cell: at scale 3, x = 7 is held against
        // 7 / 3 * 3 = 6.
        for (int y = 0; y < d.height; y++)
            for (int x = 0; x < d.width; x++)
                if (screen[static_cast<size_t>(y * d.width + x)] !=
                    screen[static_cast<size_t>((y / scale * scale) * d.width + x / scale * scale)])
                    d.cells_even = false;
        // One sample a cell, its top left pixel, stands for the whole cell; cells_even tells
        // whether that holds.
        for (int y = 0; y < sim::Glass::kSize; y++)
            for (int x = 0; x < sim::Glass::kSize; x++)
                f.glass.lit[static_cast<size_t>(y * sim::Glass::kSize + x)] =
                    screen[static_cast<size_t>(y * scale * d.width + x * scale)];
        d.frames.push_back(f);
    }
    DGifCloseFile(gif, &err);
    return d;
}

