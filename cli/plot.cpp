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

BoxMm EmptyBox() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, -inf, -inf};
}

bool IsEmpty(const BoxMm& box) { return box.left > box.right; }

void Include(BoxMm& box, PointMm p) {
    box.left = std::min(box.left, p.x);
    box.right = std::max(box.right, p.x);
    box.bottom = std::min(box.bottom, p.y);
    box.top = std::max(box.top, p.y);
}

void Include(BoxMm& box, const BoxMm& other) {
    if (IsEmpty(other)) return;
    Include(box, PointMm{other.left, other.bottom});
    Include(box, PointMm{other.right, other.top});
}

// Comments must stay on their line and in plain text whatever a file name
// or a text holds.
std::string CommentText(std::string_view text) {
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
    std::string out;
    for (const std::string& line : SplitLines(UnescapeText(commands))) {
        if (line.empty()) continue;
        out += line;
        out += '\n';
    }
    return out;
}

std::string GcodePoint(const char* command, PointMm p) {
    return std::string(command) + " X" + FormatMm(p.x) + " Y" + FormatMm(p.y);
}

}  // namespace

std::string UnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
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

// --- Recording

void PolylineRecorder::BeginGlyph(std::size_t index, Code) {
    glyph_ = index;
    opening_ = true;
    drawing_ = false;
}

void PolylineRecorder::MoveTo(Pixel to) {
    if (opening_) {
        origins_.push_back(to);
        opening_ = false;
    }
    pen_ = to;
}

void PolylineRecorder::LineTo(Pixel to) {
    if (drawing_ && strokes_.back().points.back() == pen_) {
        std::vector<Pixel>& points = strokes_.back().points;
        if (to == pen_) return;  // adds nothing to a line that ends here
        // A dot that the next line starts from becomes that line.
        if (points.size() == 2 && points[0] == points[1]) points.pop_back();
        points.push_back(to);
    } else {
        // A line of no length is a dot: the pen goes down and up again.
        strokes_.push_back({glyph_, {pen_, to}});
        drawing_ = true;
    }
    pen_ = to;
}

// --- Layout

Plot TracePlot(std::span<const std::vector<Code>> lines, GlyphSource& glyphs, std::int32_t scx, std::int32_t scy,
               const PlotSize& size) {
    Plot plot;
    plot.mmPerPixel = size.heightMm / (31.0 * std::abs(static_cast<double>(scy)));
    plot.cells = EmptyBox();
    plot.strokes = EmptyBox();
    const double f = plot.mmPerPixel;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        PolylineRecorder recorder;
        // Grid row 0 on pixel row 0; the first cell's left edge is where the
        // window puts it, and every line starts there.
        TraceGlyphs(recorder, 0, lines[line], glyphs, scx, scy);
        if (recorder.cellOrigins().empty()) continue;
        const Pixel origin = recorder.cellOrigins().front();
        const double baseline = -static_cast<double>(line) * size.pitchMm;
        const auto toMm = [&](Pixel p) {
            return PointMm{static_cast<double>(std::int64_t{p.x} - origin.x) * f,
                           static_cast<double>(std::int64_t{origin.y} - p.y) * f + baseline};
        };
        for (std::size_t i = 0; i < recorder.cellOrigins().size(); ++i) {
            const Pixel cell = recorder.cellOrigins()[i];
            const std::int64_t columns = LastColumn(WidthClass(lines[line][i]));
            const PointMm corner = toMm(cell);
            Include(plot.cells, corner);
            Include(plot.cells, PointMm{corner.x + static_cast<double>(columns * scx) * f,
                                        corner.y + static_cast<double>(std::int64_t{kLastRow} * scy) * f});
        }
        for (const PolylineRecorder::Stroke& stroke : recorder.strokes()) {
            Polyline& polyline = plot.polylines.emplace_back(Polyline{line, stroke.glyph, {}});
            polyline.points.reserve(stroke.points.size());
            for (const Pixel p : stroke.points) {
                polyline.points.push_back(toMm(p));
                Include(plot.strokes, polyline.points.back());
            }
        }
    }
    Include(plot.cells, plot.strokes);
    return plot;
}

// --- Writers

std::string FormatMm(double mm) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, mm, std::chars_format::fixed, 3);
    std::string s(buffer, result.ptr);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string HpglDocument(const Plot& plot) {
    const auto units = [](double mm) {
        const double u = std::round(mm * kPlotterUnitsPerMm);
        if (!(std::abs(u) <= kMaxPlotterUnits)) {
            throw std::range_error("the drawing reaches " + FormatMm(mm) + " mm from the origin, beyond HPGL's " +
                                   FormatMm(kMaxPlotterUnits / kPlotterUnitsPerMm) + " mm");
        }
        return std::to_string(static_cast<std::int64_t>(u));
    };
    const auto point = [&](PointMm p) { return units(p.x) + "," + units(p.y); };

    std::string out = "IN;SP1;\n";
    for (const Polyline& polyline : plot.polylines) {
        out += "PU" + point(polyline.points.front()) + ";\nPD";
        for (std::size_t i = 1; i < polyline.points.size(); ++i) {
            if (i > 1) out += ',';
            out += point(polyline.points[i]);
        }
        out += ";\n";
    }
    out += "PU;SP0;\n";
    return out;
}

std::string GcodeDocument(const Plot& plot, const GcodeSettings& settings, std::span<const std::string> comment) {
    std::string out;
    for (const std::string& line : comment) out += "; " + CommentText(line) + "\n";
    out += "G21 G90\n";
    // Pen commands may move along Z with G1 before any drawing sets a feed.
    out += "F" + FormatMm(settings.feed) + "\n";
    const std::string penUp = CommandLines(settings.penUp);
    const std::string penDown = CommandLines(settings.penDown);
    out += penUp;
    for (const Polyline& polyline : plot.polylines) {
        out += GcodePoint("G0", polyline.points.front()) + "\n";
        out += penDown;
        // The pen command may have set a feed of its own.
        for (std::size_t i = 1; i < polyline.points.size(); ++i) {
            out += GcodePoint("G1", polyline.points[i]);
            if (i == 1) out += " F" + FormatMm(settings.feed);
            out += '\n';
        }
        out += penUp;
    }
    out += "G0 X0 Y0\nM2\n";
    return out;
}

std::string PlotSvgDocument(const Plot& plot, std::int32_t penWidth, bool fit) {
    const double pen = std::max(penWidth, 1) * plot.mmPerPixel;
    BoxMm page = fit && !plot.polylines.empty() ? plot.strokes : plot.cells;
    if (IsEmpty(page)) page = {0, 0, 0, 0};
    const double margin = kFirstCellX * plot.mmPerPixel + pen / 2;
    page = {page.left - margin, page.bottom - margin, page.right + margin, page.top + margin};
    const std::string width = FormatMm(page.right - page.left);
    const std::string height = FormatMm(page.top - page.bottom);

    return svg::InMemory([&](svg::Document& out) {
        out.BeginPicture(width + "mm", height + "mm", {FormatMm(page.left), FormatMm(-page.top), width, height});
        out.BeginStrokes(kStrokeColor, FormatMm(pen));
        // One path per glyph, its polylines in a row.
        svg::PathData d(FormatMm, true);
        for (std::size_t i = 0; i < plot.polylines.size(); ++i) {
            const Polyline& polyline = plot.polylines[i];
            for (std::size_t j = 0; j < polyline.points.size(); ++j) {
                const PointMm p = polyline.points[j];
                j == 0 ? d.MoveTo(p.x, -p.y) : d.LineTo(p.x, -p.y);
            }
            const bool closesPath = i + 1 == plot.polylines.size() || plot.polylines[i + 1].line != polyline.line ||
                                    plot.polylines[i + 1].glyph != polyline.glyph;
            if (closesPath) {
                out.Path(d);
                d = svg::PathData(FormatMm, true);
            }
        }
    });
}

}  // namespace lokvar::cli
