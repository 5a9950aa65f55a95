// Drawing a line of text with a stroke font: the render pass.
//
// A text becomes a list of character codes (code.h); each code's record is
// looked up in a plain-text stroke font file (fontfile.h); the record's
// stroke data (strokes.h) is drawn as pen moves and lines on a 30 x 32 grid
// (pen.h), in red onto a white 6000 x 400 picture (canvas.h), one cell
// after another:
//
//     lokvar::Canvas canvas;
//     const std::vector<lokvar::Code> codes =
//         lokvar::MakeCodeList(lokvar::EncodeCp932(u"漢字"), lokvar::LeadByteSet::Cp932());
//     lokvar::FontPassReader glyphs("font.txt", codes);
//     lokvar::RenderPass(canvas, codes, glyphs, 5, 5, 3);  // throws FontError
//     canvas.picture().save("text.png");
//
// TraceGlyphs makes the same moves and lines for any PenTarget, such as a
// recorder of vector strokes.
#pragma once

#include "canvas.h"
#include "code.h"
#include "fontfile.h"
#include "pen.h"

#include <QRgb>

#include <cstdint>
#include <span>
#include <string_view>

namespace lokvar {

inline constexpr QRgb kBackground = qRgb(255, 255, 255);
inline constexpr QRgb kStrokeColor = qRgb(255, 0, 0);

// Draws one glyph at pen.basex and moves basex on by the cell width.
void DrawGlyph(GlyphPen& pen, std::string_view glyphdata, int widthclass);

// The moves and lines of every code's glyph, cell after cell from column 10,
// on an image `height` pixels tall. A FontError from `glyphs` ends it at that
// character.
void TraceGlyphs(PenTarget& target, std::int32_t height, std::span<const Code> codes, GlyphSource& glyphs,
                 std::int32_t scx, std::int32_t scy);

// Looks up every code's glyph, then redraws the whole picture: white, then
// the glyphs in red with the given scales and pen width. A FontError from
// `glyphs` ends the lookups at that character; the picture then shows the
// glyphs before it, and the error is passed on.
void RenderPass(Canvas& canvas, std::span<const Code> codes, GlyphSource& glyphs, std::int32_t scx,
                std::int32_t scy, std::int32_t penWidth);

}  // namespace lokvar
