// The bitmap font reader on any text, then a text laid out with what it accepted. The input is
// the font file, a zero byte, and the text to lay out.
#include "FuzzSupport.h"

#include "engine/core/Utf8.h"
#include "engine/render/BitmapFont.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = all.find('\0');
    const std::string fontText = all.substr(0, zero);
    const std::string sample = zero == std::string::npos ? std::string("Bảng xếp hạng\nAV") : all.substr(zero + 1);
    // One decoder: as many characters counted as decoded, and a prefix of every count is text.
    const std::size_t chars = eng::utf8::length(sample);
    FUZZ_CHECK(chars == eng::decodeUtf8(sample).size());
    FUZZ_CHECK(eng::utf8::prefix(sample, chars).size() == sample.size());
    std::string error;
    const auto font = eng::parseBitmapFont(fontText, error);
    FUZZ_CHECK(font || !error.empty());
    if (!font)
        return 0;
    for (auto align : {eng::TextAlign::Left, eng::TextAlign::Center, eng::TextAlign::Right}) {
        const auto layout = eng::layoutText(*font, sample, align);
        FUZZ_CHECK(layout.glyphs.size() <= chars);
        for (const auto& g : layout.glyphs)
            FUZZ_CHECK(
                std::isfinite(g.x) && std::isfinite(g.y) && g.page >= 0 && std::size_t(g.page) < font->pages.size());
    }
    return 0;
}
