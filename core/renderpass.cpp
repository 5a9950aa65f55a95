#include "render.h"

#include "strokes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace lokvar {
namespace {

// Whether the glyph's columns, basex + x * scx for x from 0 to 29, can be
// seen by the target. Only a cell whose columns do not wrap around the 32-bit
// range lies where its arithmetic says.
bool CellReaches(const GlyphPen& pen) {
    const std::int64_t first = pen.basex;
    const std::int64_t last = first + std::int64_t{29} * pen.scx;
    if (last != Wrap32(last)) return true;
    return pen.target.Reaches(std::min(first, last), std::max(first, last));
}

// DrawGlyph, with the strokes drawn by `strokes`.
template <class Strokes>
void DrawCell(GlyphPen& pen, int widthclass, Strokes&& strokes) {
    GlyphMoveTo(pen, 0, 0);
    if (CellReaches(pen)) strokes();
    pen.basex = Wrap32(pen.basex + CellAdvance(widthclass, pen.scx));
}

}  // namespace

void DrawGlyph(GlyphPen& pen, std::string_view glyphdata, int widthclass) {
    DrawCell(pen, widthclass, [&] {
        InterpretStrokes(
            glyphdata, [&pen](int x, int y) { GlyphMoveTo(pen, x, y); },
            [&pen](int x, int y) { GlyphLineTo(pen, x, y); });
    });
}

void RenderPass(Canvas& canvas, std::span<const Code> codes, GlyphSource& glyphs, std::int32_t scx,
                std::int32_t scy, std::int32_t penWidth) {
    // The first pass makes the picture before the font is opened, so that a
    // lack of memory is what it reports.
    if (!canvas.hasPicture()) canvas.Clear(kBackground);
    // Every glyph is looked up before the picture is cleared: reading the
    // font pushes the rows just cleared out of the cache, and the strokes
    // are painted onto them. A source may reuse its last answer's bytes, so
    // they are copied.
    std::string strokes;
    strokes.reserve(codes.size() * 32);  // a glyph's strokes are a few dozen bytes
    std::vector<std::size_t> ends;
    ends.reserve(codes.size());
    std::optional<FontError> failed;
    for (const Code code : codes) {
        try {
            strokes += glyphs.Find(code);
        } catch (const FontError& e) {
            failed = e;
            break;
        }
        ends.push_back(strokes.size());
    }
    canvas.Clear(kBackground);
    canvas.SetPenColor(kStrokeColor);
    canvas.SetPenWidth(penWidth);
    GlyphPen pen{canvas, canvas.height(), kFirstCellX, scx, scy};
    std::size_t start = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::string_view glyphdata = std::string_view(strokes).substr(start, ends[i] - start);
        start = ends[i];
        DrawCell(pen, WidthClass(codes[i]), [&] { canvas.DrawStrokes(glyphdata, pen); });
    }
    if (failed) throw *failed;
}

void TraceGlyphs(PenTarget& target, std::int32_t height, std::span<const Code> codes, GlyphSource& glyphs,
                 std::int32_t scx, std::int32_t scy) {
    GlyphPen pen{target, height, kFirstCellX, scx, scy};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string_view glyphdata = glyphs.Find(codes[i]);
        target.BeginGlyph(i, codes[i]);
        DrawGlyph(pen, glyphdata, WidthClass(codes[i]));
    }
}

}  // namespace lokvar
