// Text with the desktop's libraries: fontconfig chooses the fonts (DejaVu
// Sans first, then whatever installed font has a character it lacks),
// FriBidi orders right-to-left text, HarfBuzz shapes each run (joined Arabic,
// Devanagari's clusters, emoji sequences) and FreeType draws the glyphs,
// colour emoji from their bitmaps. The line is laid out once and either
// measured or drawn, so the width reported is the width drawn.
#include "window/win_core.h"
#include "window/win_dynlib.h"
#include "host/message.h"
#include "host/utf8.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

const TextLib* lib;
FT_Library g_ft;

// One font of the fallback list, opened when a character first needs it.
struct Face {
    std::string file;
    int index = 0;
    FcCharSet* chars = nullptr;
    bool tried = false;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    bool bitmap = false;  // fixed sizes only (colour emoji): scaled when drawn
    double set_em = -1;   // the pixels per em it is set to now
};
std::vector<Face> g_faces;
double g_line_em = 0;  // pixels per em per pixel of line height (the first font's)
double g_ascent = 0;   // its ascent, in line heights

bool open_face(Face& f) {
    if (f.tried) return f.ft != nullptr;
    f.tried = true;
    if (lib->FT_New_Face(g_ft, f.file.c_str(), f.index, &f.ft) != 0) return f.ft = nullptr, false;
    if (!FT_IS_SCALABLE(f.ft)) {
        if (f.ft->num_fixed_sizes < 1 || lib->FT_Select_Size(f.ft, 0) != 0) return f.ft = nullptr, false;
        f.bitmap = true;
    }
    f.hb = lib->hb_ft_font_create_referenced(f.ft);
    return true;
}

// The fonts in fontconfig's order for DejaVu Sans, each with the characters it has.
bool load_fonts() {
    std::string why;
    if (!(lib = text_lib(&why))) {
        say("text is drawn with DejaVu Sans alone, without shaping or other scripts: %s", why.c_str());
        return false;
    }
    FcConfig* config = lib->FcInitLoadConfigAndFonts();
    FcPattern* pat = lib->FcNameParse((const FcChar8*)"DejaVu Sans");
    if (!config || !pat || lib->FT_Init_FreeType(&g_ft) != 0) {
        say("text is drawn with DejaVu Sans alone: fontconfig or FreeType cannot start");
        return false;
    }
    lib->FcConfigSubstitute(config, pat, FcMatchPattern);
    lib->FcDefaultSubstitute(pat);
    FcResult res;
    FcFontSet* set = lib->FcFontSort(config, pat, FcTrue, nullptr, &res);
    lib->FcPatternDestroy(pat);
    for (int i = 0; set && i < set->nfont; i++) {
        FcChar8* file;
        FcCharSet* chars;
        Face f;
        if (lib->FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            lib->FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch)
            continue;
        f.file = (const char*)file;
        lib->FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &f.index);
        f.chars = lib->FcCharSetCopy(chars);
        g_faces.push_back(std::move(f));
    }
    if (set) lib->FcFontSetDestroy(set);
    if (g_faces.empty() || !open_face(g_faces[0]) || g_faces[0].bitmap) {
        say("text is drawn with DejaVu Sans alone: fontconfig finds no usable font");
        return false;
    }
    // A line of size pixels spans the first font's ascent to its descent.
    FT_Face ft = g_faces[0].ft;
    double span = (double)ft->ascender - ft->descender;
    g_line_em = ft->units_per_EM / span;
    g_ascent = ft->ascender / span;
    return true;
}

// Sets the face to em pixels per em; the factor its bitmaps are drawn at.
double set_size(Face& f, double em) {
    if (f.bitmap) return em / f.ft->available_sizes[0].y_ppem * 64.0;
    if (f.set_em != em) {
        lib->FT_Set_Char_Size(f.ft, 0, (FT_F26Dot6)std::lround(em * 64), 72, 72);
        lib->hb_ft_font_changed(f.hb);
        f.set_em = em;
    }
    return 1.0;
}

// Characters that belong to the character before them: marks, joiners,
// variation selectors, emoji modifiers and tags.
bool continues(uint32_t c) {
    hb_unicode_general_category_t g = lib->hb_unicode_general_category(lib->hb_unicode_funcs_get_default(), c);
    return g == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || g == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           g == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || c == 0x200C || c == 0x200D ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
}

// The font for c: the first that has it (0 when none has: its empty box).
int face_for(uint32_t c) {
    for (size_t i = 0; i < g_faces.size(); i++)
        if (lib->FcCharSetHasChar(g_faces[i].chars, c) && open_face(g_faces[i])) return (int)i;
    return 0;
}

struct Run {
    size_t start, len;
    int face, level;
    hb_script_t script;
};

// The text cut where the font, the direction level or the script changes.
std::vector<Run> runs_of(const std::vector<uint32_t>& cps, const std::vector<FriBidiLevel>& levels) {
    std::vector<Run> runs;
    hb_unicode_funcs_t* uf = lib->hb_unicode_funcs_get_default();
    hb_script_t script = HB_SCRIPT_COMMON;
    int face = -1;
    for (size_t i = 0; i < cps.size(); i++) {
        bool cont = i > 0 && continues(cps[i]);
        if (!cont || face < 0) face = face_for(cps[i]);
        hb_script_t s = lib->hb_unicode_script(uf, cps[i]);
        if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) s = script;
        if (!runs.empty() && runs.back().face == face && runs.back().level == levels[i] &&
            (runs.back().script == s || s == HB_SCRIPT_COMMON)) {
            runs.back().len++;
        } else if (!runs.empty() && runs.back().script == HB_SCRIPT_COMMON && runs.back().face == face &&
                   runs.back().level == levels[i]) {
            runs.back().len++, runs.back().script = s;  // leading spaces and digits join the first script
        } else {
            runs.push_back({i, 1, face, levels[i], s});
        }
        script = s;
    }
    return runs;
}

// Runs in the order they are seen, left to right: from the highest level
// down to the lowest odd one, each stretch at that level or higher is reversed.
void visual_order(std::vector<Run>& runs) {
    int top = 0, low_odd = 255;
    for (const Run& r : runs) top = std::max(top, r.level), low_odd = r.level % 2 ? std::min(low_odd, r.level) : low_odd;
    for (int lvl = top; lvl >= low_odd && lvl > 0; lvl--)
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < lvl) {
                i++;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= lvl) j++;
            std::reverse(runs.begin() + (long)i, runs.begin() + (long)j);
            i = j;
        }
}

// Blends an 8-bit coverage bitmap (or a BGRA one, premultiplied, scaled by
// `scale`) with its top left at (ox, oy).
void blend_bitmap(Canvas& p, const FT_Bitmap& b, int64_t ox, int64_t oy, double scale, uint32_t color) {
    if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
        for (unsigned y = 0; y < b.rows; y++)
            for (unsigned x = 0; x < b.width; x++)
                if (unsigned c = b.buffer[(size_t)y * b.pitch + x]) blend_pixel(p, ox + x, oy + y, color, c);
        return;
    }
    if (b.pixel_mode != FT_PIXEL_MODE_BGRA) return;
    // Each target pixel averages the source pixels it covers.
    int64_t w = std::lround(b.width * scale), h = std::lround(b.rows * scale);
    unsigned alpha = color & 0xFF;
    for (int64_t ty = 0; ty < h; ty++)
        for (int64_t tx = 0; tx < w; tx++) {
            unsigned x0 = (unsigned)(tx / scale), x1 = std::max(x0 + 1, (unsigned)((tx + 1) / scale));
            unsigned y0 = (unsigned)(ty / scale), y1 = std::max(y0 + 1, (unsigned)((ty + 1) / scale));
            x1 = std::min(x1, b.width), y1 = std::min(y1, b.rows);
            unsigned sum[4] = {0, 0, 0, 0}, n = 0;
            for (unsigned sy = y0; sy < y1; sy++)
                for (unsigned sx = x0; sx < x1; sx++, n++)
                    for (int k = 0; k < 4; k++) sum[k] += b.buffer[(size_t)sy * b.pitch + sx * 4 + k];
            if (!n || !sum[3]) continue;
            unsigned a = sum[3] / n;
            // Straight colour from premultiplied: channel * 255 / alpha.
            uint32_t rgb = 0;
            for (int k = 0; k < 3; k++) rgb |= (uint32_t)std::min(255u, sum[k] * 255 / sum[3]) << (8 + 8 * k);
            blend_pixel(p, ox + tx, oy + ty, rgb | 0xFF, a * alpha / 255);
        }
}

void draw_glyph(Canvas& p, Face& f, unsigned gid, double x, double baseline, double scale, uint32_t color) {
    double whole = std::floor(x);
    if (f.bitmap) {
        if (lib->FT_Load_Glyph(f.ft, gid, FT_LOAD_COLOR) != 0) return;
        FT_GlyphSlot g = f.ft->glyph;
        blend_bitmap(p, g->bitmap, (int64_t)std::lround(x + g->bitmap_left * scale),
                     (int64_t)std::lround(baseline - g->bitmap_top * scale), scale, color);
        return;
    }
    if (lib->FT_Load_Glyph(f.ft, gid, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot g = f.ft->glyph;
    if (g->format == FT_GLYPH_FORMAT_OUTLINE)
        lib->FT_Outline_Translate(&g->outline, (FT_Pos)std::lround((x - whole) * 64), 0);
    if (lib->FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) != 0) return;
    blend_bitmap(p, g->bitmap, (int64_t)whole + g->bitmap_left, (int64_t)std::lround(baseline) - g->bitmap_top, 1, color);
}

}  // namespace

bool shaped_text(Canvas* p, int64_t x, int64_t y, const char* s, uint32_t size, uint32_t color, int64_t* width) {
    static std::mutex mu;  // FreeType's faces serve one caller at a time
    std::lock_guard<std::mutex> l(mu);
    static const bool ready = load_fonts();
    if (!ready) return false;
    *width = 0;
    std::vector<uint32_t> cps;
    for (const unsigned char* at = (const unsigned char*)s; *at;) {
        uint32_t c;
        size_t len = utf8_decode(at, strnlen((const char*)at, 4), &c);
        cps.push_back(len ? c : *at);  // a byte that starts no character stands for itself (Latin-1)
        at += len ? len : 1;
    }
    if (cps.empty() || size == 0) return true;
    std::vector<FriBidiCharType> types(cps.size());
    std::vector<FriBidiBracketType> brackets(cps.size());
    std::vector<FriBidiLevel> levels(cps.size(), 0);
    FriBidiParType base = FRIBIDI_PAR_ON;
    lib->fribidi_get_bidi_types(cps.data(), (FriBidiStrIndex)cps.size(), types.data());
    lib->fribidi_get_bracket_types(cps.data(), (FriBidiStrIndex)cps.size(), types.data(), brackets.data());
    if (!lib->fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), (FriBidiStrIndex)cps.size(), &base,
                                                  levels.data()))
        std::fill(levels.begin(), levels.end(), 0);
    std::vector<Run> runs = runs_of(cps, levels);
    visual_order(runs);
    double em = size * g_line_em, baseline = y + std::round(size * g_ascent), pen = 0;
    hb_buffer_t* buf = lib->hb_buffer_create();
    for (const Run& r : runs) {
        Face& f = g_faces[r.face];
        double scale = set_size(f, em);
        lib->hb_buffer_add_utf32(buf, cps.data(), (int)cps.size(), (unsigned)r.start, (int)r.len);
        lib->hb_buffer_set_direction(buf, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        if (r.script != HB_SCRIPT_COMMON) lib->hb_buffer_set_script(buf, r.script);
        lib->hb_buffer_guess_segment_properties(buf);
        lib->hb_shape(f.hb, buf, nullptr, 0);
        unsigned n;
        hb_glyph_info_t* info = lib->hb_buffer_get_glyph_infos(buf, &n);
        hb_glyph_position_t* pos = lib->hb_buffer_get_glyph_positions(buf, &n);
        for (unsigned i = 0; i < n; i++) {
            if (p)
                draw_glyph(*p, f, info[i].codepoint, x + pen + pos[i].x_offset * scale / 64.0,
                           baseline - pos[i].y_offset * scale / 64.0, scale, color);
            pen += pos[i].x_advance * scale / 64.0;
        }
        lib->hb_buffer_clear_contents(buf);  // keeps its memory for the next run
    }
    lib->hb_buffer_destroy(buf);
    *width = (int64_t)std::ceil(pen);
    return true;
}
