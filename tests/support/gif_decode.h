// A GIF recording of the glass decoded back with giflib, frame by frame.
#pragma once

#include <string>
#include <vector>

#include "glass.h"

struct GifFrame {
    sim::Glass glass; // the screen after this frame, one sample per glass pixel
    int delay_cs = 0;
    int left = 0, top = 0, width = 0, height = 0; // the rectangle it draws
};

struct DecodedGif {
    int width = 0, height = 0;
    bool loops = false;          // a NETSCAPE2.0 block asking for endless repetition
    bool white_on_black = false; // the only colours: 0 black, 1 white
    bool cells_even = true;      // every scale x scale cell of one colour in every frame
    std::vector<GifFrame> frames;
};

// Adds a test failure when path is no GIF giflib can read.
DecodedGif decode_gif(const std::string &path, int scale);
