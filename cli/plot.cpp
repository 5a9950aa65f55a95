/*
 * Turns a page laid out in millimetres into text for pen machines and browsers. The three document
 * writers walk the page's glyphs and their polylines in stored order, and each polyline must hold
 * at least one point because its first point is where the pen travels to. HPGL and G-code keep the
 * page's upward Y, while the SVG negates it. ViewOf and PenMm fix the visible area and the stroke
 * width that the SVG is drawn with, and UnescapeText and SplitLines prepare the pen commands for
 * G-code.
 */
#include "plot.h"

#include "render.h"
#include "svgwriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace lokvar::cli {
namespace {

constexpr int kPlotterUnitsPerMm = 40;
// The most plotter units HPGL allows; a real plotter's bed is far smaller.
constexpr double kMaxPlotterUnits = (1 << 30) - 1;

// Comments must stay on their line and in plain text whatever a file name
// or a text holds.
std::string CommentText(std::string_view text) {
    // Works byte by byte, so the bytes of a multi-byte UTF-8 character, all 0x80 or above, pass
    // unchanged. A line break turns into '?', without which the rest of the text would run as
    // G-code.
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return out;
}

// The lines of a pen command as given (with "\\n" between lines), empty
// ones left out, each ending in a line break.
std::string CommandLines(const std::string& commands) {
    // Unescapes before splitting, so typed and real line breaks both separate commands. An empty
    // command yields an empty string, and the G-code then has no line for it.
    std::string out;
    for (const std::string& line : SplitLines(UnescapeText(commands))) {
        if (line.empty()) continue;
        out += line;
        out += '\n';
    }
    return out;
}

std::string GcodePoint(const char* command, Point p) {
    return std::string(command) + " X" + FormatMm(p.x) + " Y" + FormatMm(p.y);
}

}  // namespace

std::string UnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no partner and is copied as it is. Skipping the partner
        // below keeps the pass strictly left to right: two backslashes and an n give one backslash
        // and an n, not a line break.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    // Starting with one empty line makes an empty text count as one line and gives back()
    // something to append to.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// --- Writers

std::string HpglDocument(const layout::PageLayout& page) {
    const auto units = [](double mm) {
        const double u = std::round(mm * kPlotterUnitsPerMm);
        // The negated comparison also rejects NaN, and it must come before the cast, since
        // converting a double outside the integer's range is undefined. For example, 12.34 mm is
        // 493.6 units and is written as 494.
        if (!(std::abs(u) <= kMaxPlotterUnits)) {
            throw std::range_error("the drawing reaches " + FormatMm(mm) + " mm from the origin, beyond HPGL's " +
                                   FormatMm(kMaxPlotterUnits / kPlotterUnitsPerMm) + " mm");
        }
        return std::to_string(static_cast<std::int64_t>(u));
    };
    const auto point = [&](Point p) { return units(p.x) + "," + units(p.y); };

    std::string out = "IN;SP1;\n";
    for (const layout::PlacedGlyph& glyph : page.glyphs) {
        for (const auto& points : glyph.polylines) {
            // The pen travels up to the first point and draws through the rest: (1,1) to (2,1)
            // gives PU40,40; and PD80,40;. A polyline of one point leaves a bare PD;, which lowers
            // the pen in place for a dot.
            out += "PU" + point(points.front()) + ";\nPD";
            for (std::size_t i = 1; i < points.size(); ++i) {
                if (i > 1) out += ',';
                out += point(points[i]);
            }
            out += ";\n";
        }
    }
    out += "PU;SP0;\n";
    return out;
}

std::string GcodeDocument(const layout::PageLayout& page, const GcodeSettings& settings,
                          std::span<const std::string> comment) {
    std::string out;
    for (const std::string& line : comment) out += "; " + CommentText(line) + "\n";
    out += "G21 G90\n";
    // Pen commands may move along Z with G1 before any drawing sets a feed.
    out += "F" + FormatMm(settings.feed) + "\n";
    const std::string penUp = CommandLines(settings.penUp);
    const std::string penDown = CommandLines(settings.penDown);
    // Lifts the pen before the first G0, as its position at the start is unknown. Each polyline
    // below ends with the same command, so every later travel starts with the pen up too.
    out += penUp;
    for (const layout::PlacedGlyph& glyph : page.glyphs) {
        for (const auto& points : glyph.polylines) {
            out += GcodePoint("G0", points.front()) + "\n";
            out += penDown;
            // The pen command may have set a feed of its own.
            for (std::size_t i = 1; i < points.size(); ++i) {
                out += GcodePoint("G1", points[i]);
                // The feed is modal, so stating it on the first drawn move is enough for the rest
                // of the polyline.
                if (i == 1) out += " F" + FormatMm(settings.feed);
                out += '\n';
            }
            out += penUp;
        }
    }
    out += "G0 X0 Y0\nM2\n";
    return out;
}

double PenMm(const layout::PageLayout& page, std::size_t block, std::int32_t penWidth) {
    return std::max(penWidth, 1) * page.blocks[block].mmPerPixel;
}

PageView ViewOf(const layout::PageLayout& page, bool pageFile, std::int32_t penWidth) {
    if (pageFile || page.blocks.empty()) return {0, 0, page.size.width, page.size.height};
    // Pixels become millimetres at the first block's scale, which the empty() test above
    // guarantees to exist. At 0.1 mm per pixel a pen of 3 adds 0.15 mm to each side.
    const double margin = kFirstCellX * page.blocks.front().mmPerPixel + PenMm(page, 0, penWidth) / 2;
    return {-margin, -margin, page.size.width + 2 * margin, page.size.height + 2 * margin};
}

std::string PlotSvgDocument(const layout::PageLayout& page, const PageView& view, std::int32_t penWidth) {
    const std::string width = FormatMm(view.width);
    const std::string height = FormatMm(view.height);
    return svg::InMemory([&](svg::Document& out) {
        // With Y negated, the view's upper edge becomes the smallest Y. A view from -1 to 11 mm
        // therefore starts at -11 and runs down to 1.
        out.BeginPicture(width + "mm", height + "mm",
                         {FormatMm(view.left), FormatMm(-(view.bottom + view.height)), width, height});
        for (std::size_t b = 0; b < page.blocks.size(); ++b) {
            out.BeginStrokes(kStrokeColor, FormatMm(PenMm(page, b, penWidth)));
            // One path per glyph, its polylines in a row.
            for (const layout::PlacedGlyph& glyph : page.glyphs) {
                // Each block scans the whole glyph list and picks its own, so the strokes of a
                // block share one group and pen even if the page mixes the glyphs of several
                // blocks.
                if (glyph.block != b || glyph.polylines.empty()) continue;
                svg::PathData d(FormatMm, true);
                for (const auto& points : glyph.polylines) {
                    for (std::size_t j = 0; j < points.size(); ++j) {
                        j == 0 ? d.MoveTo(points[j].x, -points[j].y) : d.LineTo(points[j].x, -points[j].y);
                    }
                }
                out.Path(d);
            }
            out.End();
        }
    });
}

}  // namespace lokvar::cli
