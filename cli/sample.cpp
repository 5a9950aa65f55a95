#include "sample.h"

#include "render.h"

#include "pixelsvg.h"

#include <QRect>

#include <algorithm>
#include <climits>
#include <map>

namespace lokvar::fontconv {

std::string SampleSvg(const SvgFontExport& font, std::string_view cp932Text, std::int32_t scx, std::int32_t scy,
                      std::int32_t penWidth) {
    constexpr int kStep = SvgFontLayout::kUnitsPerStep;
    constexpr std::int64_t kHeight = Canvas::kHeight;
    std::map<Code, const SvgFontGlyph*> byCode;
    for (const SvgFontGlyph& glyph : font.glyphs) byCode.emplace(glyph.code, &glyph);

    const std::int64_t margin = kFirstCellX + std::max(penWidth, 1) / 2;
    output::SvgStrokes strokes(kStrokeColor, penWidth);
    const std::vector<Code> codes = MakeCodeList(cp932Text, LeadByteSet::Cp932());
    std::int64_t basex = kFirstCellX;
    std::int64_t right = basex;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int widthclass = WidthClass(codes[i]);
        strokes.BeginGlyph(i, codes[i]);
        if (const auto it = byCode.find(codes[i]); it != byCode.end()) {
            // Back from the font's units onto the grid, then as the window
            // maps the grid onto its pixels.
            const auto pixel = [&](SvgFontGlyph::Point p) {
                const std::int64_t x = (p.x - SvgFontLayout::Bearing(widthclass)) / kStep;
                const std::int64_t y = p.y / kStep + font.layout.baseline;
                return Pixel{static_cast<std::int32_t>(basex + x * scx), static_cast<std::int32_t>(kHeight - y * scy)};
            };
            for (const auto& line : it->second->strokes) {
                strokes.MoveTo(pixel(line.front()));
                for (std::size_t k = 1; k < line.size(); ++k) strokes.LineTo(pixel(line[k]));
            }
        }
        right = basex + LastColumn(widthclass) * std::int64_t{scx};
        basex += CellAdvance(widthclass, scx);
        if (basex > INT_MAX / 2) throw InputError("the text is too long for a sample");
    }
    const std::int64_t top = kHeight - kLastRow * std::int64_t{scy} - margin;
    const QRect area(QPoint(static_cast<int>(kFirstCellX - margin), static_cast<int>(top)),
                     QPoint(static_cast<int>(right + margin - 1), static_cast<int>(kHeight + margin - 1)));
    return output::SvgDocument(area, {&strokes});
}

}  // namespace lokvar::fontconv
