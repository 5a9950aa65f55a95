#include "plotfiles.h"

#include "numbers.h"
#include "render.h"
#include "svgwriter.h"

#include <algorithm>

namespace lokvar::output {
namespace {

// PathData takes a plain function for its numbers.
std::string Fixed3(double v) { return FormatFixed(v, 3); }
std::string Fixed4(double v) { return FormatFixed(v, 4); }

}  // namespace

bool WritePlotSvg(QIODevice& device, const layout::PageLayout& page, const GlyphOrder& order, const PageView& view,
                  std::int32_t penWidth, int decimals) {
    const svg::PathData::NumberText number = decimals > 3 ? Fixed4 : Fixed3;
    const std::string width = number(view.width);
    const std::string height = number(view.height);
    svg::Document out(device);
    out.BeginPicture(width + "mm", height + "mm", {number(view.left), number(-(view.bottom + view.height)), width, height});
    for (std::size_t b = 0; b < page.blocks.size(); ++b) {
        out.BeginStrokes(kStrokeColor, number(PenMm(page, b, penWidth)));
        // One path per glyph, its polylines in a row.
        for (const std::size_t g : order) {
            const layout::PlacedGlyph& glyph = page.glyphs[g];
            if (glyph.block != b) continue;
            svg::PathData d(number, true);
            for (const Polyline& points : glyph.polylines) {
                for (std::size_t j = 0; j < points.size(); ++j) {
                    j == 0 ? d.MoveTo(points[j].x, -points[j].y) : d.LineTo(points[j].x, -points[j].y);
                }
            }
            out.Path(d);
        }
        out.End();
    }
    return out.Finish();
}

}  // namespace lokvar::output
