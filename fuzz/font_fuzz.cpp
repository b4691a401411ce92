// libFuzzer harness for one of the bitmap font readers, chosen when it is
// built (FONT_FUZZ_READER_<bdf|pcf>). The input is read as a font from
// memory; a font it accepts is then drawn, every glyph of a line of varied
// code points and a wrapped box, onto a canvas of exactly its size, so that
// a glyph whose stored size or place disagrees with its bitmap is caught
// writing or reading past its memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font.h"

namespace {

#if defined(FONT_FUZZ_READER_bdf)
constexpr auto kRead = text::read_bdf;
#elif defined(FONT_FUZZ_READER_pcf)
constexpr auto kRead = text::read_pcf;
#else
#error "define FONT_FUZZ_READER_<bdf|pcf>"
#endif

// ASCII, Latin-1, a CJK character, the highest code points of each format,
// and an ill-formed byte.
const char *const kText = "Ag ~\xC3\xA9\xC3\xBF\xE4\xB8\xAD\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xFF|";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    auto font = std::make_unique<ostrel_font>();
    std::string err;
    if (!kRead(bytes, font->font, err)) {
        if (err.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    for (int w : {5, 37}) {
        const int h = 23, stride = (w + 7) / 8;
        std::unique_ptr<uint8_t[]> image(new uint8_t[static_cast<size_t>(stride) * h]());
        ostrel_canvas c;
        ostrel_canvas_init(&c, image.get(), w, h, stride);
        for (int x : {-9, 0, 3, w - 2})
            ostrel_text_draw(&c, x, x % 7, kText, font.get(), OSTREL_XOR);
        ostrel_text_box(&c, 1, 0, w - 1, h, kText, font.get(), OSTREL_LIT, OSTREL_ELLIPSIS | OSTREL_ALIGN_CENTER);
        // Every glyph the file holds, encoded or not, at an edge and inside.
        for (const text::Glyph &g : font->font.glyphs) {
            ostrel_canvas_blit(&c, 1, 2, font->font.rows(g), g.width, g.height, g.stride(), OSTREL_XOR, 1);
            ostrel_canvas_blit(&c, w - 3, -1, font->font.rows(g), g.width, g.height, g.stride(), OSTREL_LIT, 0);
        }
    }
    return 0;
}
