// Writes the hit notices of the weak-spot and armour parts into content/textures/, until
// real art exists: hit_weakspot.png (Chinese), hit_weakspot_en.png (English) and
// hit_armour.png (both languages), each a dark 256x144 banner with a coloured frame and
// its words drawn from the system's CJK font.
//
// Build and run from the repository root:
//   g++ -std=c++20 -O2 -I/usr/include/stb tools/make_hit_notice_textures.cpp -lstb -o /tmp/notices
//   /tmp/notices /usr/share/fonts/truetype/wqy/wqy-microhei.ttc content/textures

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kW = 256, kH = 144;

// Four single bytes in file order, so save() can hand the pixel array to the PNG writer as it is.
struct Rgba {
    uint8_t r, g, b, a;
};

/// UTF-8 to code points (the notices only use well-formed text).
std::vector<int> code_points(const std::string& s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length, and the mask keeps its payload bits. For E5 BC
        // B1, n is 3 and cp starts at 5; the next bytes add 6 bits each, giving 0x17C and then
        // 0x5F31.
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        int cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

struct Banner {
    std::vector<Rgba> px = std::vector<Rgba>(kW * kH, Rgba{40, 40, 42, 225});

    void frame(Rgba c, int width) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (x < width || y < width || x >= kW - width || y >= kH - width) px[y * kW + x] = c;
    }
    /// One line of text centred horizontally with its middle at `centre_y`.
    void text(const stbtt_fontinfo& font, const std::string& s, float size, int centre_y, Rgba c) {
        // Works in two passes: the first adds up the advances to find the line's width, the second
        // draws from the left edge that centres it. Both must use the same scale and advances, or
        // the line sits off centre.
        const float scale = stbtt_ScaleForPixelHeight(&font, size);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
        const auto cps = code_points(s);
        float width = 0;
        for (int cp : cps) {
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&font, cp, &adv, &lsb);
            width += adv * scale;
        }
        float x = (kW - width) / 2;
        // The descent is negative and y grows downwards. With a scaled ascent of 40 and descent of
        // -10 the baseline lies 15 below centre_y, so the line reaches from 25 above to 25 below.
        const int baseline = centre_y + static_cast<int>((ascent + descent) * scale / 2);
        for (int cp : cps) {
            int adv = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetCodepointHMetrics(&font, cp, &adv, &lsb);
            stbtt_GetCodepointBitmapBox(&font, cp, scale, scale, &x0, &y0, &x1, &y1);
            const int gw = x1 - x0, gh = y1 - y0;
            // A space has an empty box; the minimum of 1 keeps the buffer non-empty and the loops
            // below then draw nothing.
            std::vector<uint8_t> glyph(static_cast<size_t>(std::max(gw * gh, 1)));
            stbtt_MakeCodepointBitmap(&font, glyph.data(), gw, gh, gw, scale, scale, cp);
            for (int gy = 0; gy < gh; ++gy)
                for (int gx = 0; gx < gw; ++gx) {
                    // The glyph box is relative to the pen position on the baseline, so y0 is
                    // usually negative.
                    const int px_x = static_cast<int>(x) + x0 + gx, px_y = baseline + y0 + gy;
                    if (px_x < 0 || px_y < 0 || px_x >= kW || px_y >= kH) continue;
                    // Coverage blends the text colour over the banner: at 128 of 255, a red of 40
                    // under 255 becomes 147.
                    const float a = glyph[gy * gw + gx] / 255.0f;
                    Rgba& d = px[px_y * kW + px_x];
                    d.r = static_cast<uint8_t>(d.r + (c.r - d.r) * a);
                    d.g = static_cast<uint8_t>(d.g + (c.g - d.g) * a);
                    d.b = static_cast<uint8_t>(d.b + (c.b - d.b) * a);
                    // Taking the larger alpha keeps faint glyph edges from making the banner more
                    // transparent than its 225.
                    d.a = std::max(d.a, static_cast<uint8_t>(255 * a));
                }
            // The pen stays a float and is cut to whole pixels only when drawing, so rounding does
            // not build up along the line.
            x += adv * scale;
        }
    }
    bool save(const std::string& path) const {
        return stbi_write_png(path.c_str(), kW, kH, 4, px.data(), kW * 4) != 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FONT.ttc OUT_DIR\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
    stbtt_fontinfo font;
    // The font info keeps pointing into data, so data must outlive all drawing. Index 0 picks the
    // first font of a collection.
    if (data.empty() || !stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
        std::fprintf(stderr, "%s: cannot read the font\n", argv[1]);
        return 1;
    }
    const std::string out = argv[2];
    const Rgba orange{235, 140, 30, 255}, steel{120, 150, 180, 255}, yellow{255, 215, 90, 255},
        white{235, 240, 245, 255};

    Banner weak;
    weak.frame(orange, 5);
    weak.text(font, "击中弱点！", 52, kH / 2, yellow);
    Banner weak_en;
    weak_en.frame(orange, 5);
    weak_en.text(font, "WEAK SPOT", 48, kH / 2 - 22, yellow);
    weak_en.text(font, "HIT!", 40, kH / 2 + 30, yellow);
    Banner armour;
    armour.frame(steel, 5);
    armour.text(font, "跳弹！", 56, kH / 2 - 18, white);
    armour.text(font, "RICOCHET", 32, kH / 2 + 38, white);

    bool ok = weak.save(out + "/hit_weakspot.png");
    // The save stands before "&& ok" so that a failed picture does not stop the later ones from
    // being written.
    ok = weak_en.save(out + "/hit_weakspot_en.png") && ok;
    ok = armour.save(out + "/hit_armour.png") && ok;
    return ok ? 0 : 1;
}
