#include "charcode.h"
#include "import.h"
#include "listing.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace lokvar::fontconv {
namespace {

constexpr int kRows = kLastRow + 1;
// The rows the window shows.
constexpr int kBottomRow = 1;
constexpr int kTopRow = kLastRow;

struct Taken {
    Code code;
    const SourceGlyph* glyph;
};

std::string Glyphs(std::size_t n) { return std::to_string(n) + (n == 1 ? " glyph" : " glyphs"); }

std::string Where(const SourceGlyph& glyph) {
    return glyph.line > 0 ? " (line " + std::to_string(glyph.line) + ")" : "";
}

// The middle of the cell's columns, where each glyph's advance is centred.
double CellCentre(int widthclass) { return LastColumn(widthclass) / 2.0; }

// Rounded to the nearest grid line; the bounds only catch what overflowed
// on the way (huge coordinates), NaN included.
int ToGrid(double v, int first, int last) {
    if (!(v > first)) return first;
    return static_cast<int>(std::lround(std::min(v, double(last))));
}

// A stroke that rounding shrinks to one point stays visible as the shortest
// line the grid has, so that dots (on i, j, full stops) are not lost.
GridStroke AsDot(GridPoint p, int widthclass) { return {p, {p.x < LastColumn(widthclass) ? p.x + 1 : p.x - 1, p.y}}; }

// The values seen so far along one axis, from the lowest to the highest.
struct Interval {
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    bool empty() const { return low > high; }
    void Add(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

double Median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Where the font's glyphs lie, from the middle glyph's ink and the em box,
// so that a few strays cannot move it: the band from the lower of the em
// box's bottom and the middle glyph bottom to the higher of the em box's
// top and the middle glyph top.
Interval Band(const SourceFont& font, const std::vector<Taken>& taken) {
    std::vector<double> bottoms;
    std::vector<double> tops;
    for (const Taken& t : taken) {
        Interval ink;
        for (const Polyline& line : t.glyph->strokes) {
            for (const Point p : line) ink.Add(p.y);
        }
        if (ink.empty()) continue;
        bottoms.push_back(ink.low);
        tops.push_back(ink.high);
    }
    Interval band;
    band.Add(-font.descent);
    band.Add(font.ascent);
    if (!bottoms.empty()) {
        band.Add(Median(std::move(bottoms)));
        band.Add(Median(std::move(tops)));
    }
    return band;
}

}  // namespace

ImportedFont FitSourceFont(const SourceFont& font) {
    ImportedFont out;
    out.notes = font.notes;
    std::vector<Taken> taken;
    std::map<Code, const SourceGlyph*> byCode;
    std::vector<std::string> noCharacter, several, unholdable, repeats;
    // A glyph drawn for a character that stands for another (〜 for ～)
    // takes that one's code. Our own exported fonts draw both with one
    // glyph: the copy is no glyph of its own.
    std::map<char32_t, const SourceGlyph*> drawn;
    for (const SourceGlyph& glyph : font.glyphs) {
        if (glyph.text.size() == 1) drawn.emplace(glyph.text.front(), &glyph);
    }
    for (const SourceGlyph& glyph : font.glyphs) {
        if (glyph.text.empty()) {
            noCharacter.push_back("line " + std::to_string(glyph.line));
            continue;
        }
        if (glyph.text.size() > 1) {
            several.push_back(
                '"' + QString::fromUcs4(glyph.text.data(), static_cast<qsizetype>(glyph.text.size())).toStdString() +
                '"' + Where(glyph));
            continue;
        }
        const char32_t c = glyph.text.front();
        const char32_t typed = TypedCharacterFor(c);
        if (const auto same = drawn.find(typed);
            typed != c && same != drawn.end() && same->second->strokes == glyph.strokes &&
            same->second->advance == glyph.advance) {
            continue;
        }
        const std::optional<Code> code = TypedCode(c) ? TypedCode(c) : TypedCode(typed);
        if (!code) {
            unholdable.push_back(DescribeCharacter(c));
            continue;
        }
        const auto [it, added] = byCode.emplace(*code, &glyph);
        if (!added) {
            repeats.push_back(DescribeCharacter(c) + Where(glyph) + " as " +
                              DescribeCharacter(it->second->text.front()));
            continue;
        }
        taken.push_back({*code, &glyph});
    }
    const auto warn = [&out](const std::vector<std::string>& list, const std::string& why) {
        if (!list.empty()) out.warnings.push_back(Glyphs(list.size()) + " left out, " + why + ": " + Listed(list));
    };
    warn(noCharacter, "standing for no character");
    warn(several, "each for more than one character");
    warn(unholdable, "for characters that code page 932 cannot hold");
    warn(repeats, "typed as the same code as an earlier glyph");

    // Strokes far outside the band where the font's glyphs lie, or far
    // beyond their glyph's advance, are strays (a stray subpath, a point
    // miles off): taken into the scale they would squeeze every glyph into a
    // line.
    const Interval band = Band(font, taken);
    const double far = band.high - band.low;
    const auto stray = [&](const Polyline& line, double advance) {
        for (const Point p : line) {
            if (p.y < band.low - far || p.y > band.high + far || p.x < std::min(0.0, advance) - far ||
                p.x > std::max(0.0, advance) + far)
                return true;
        }
        return false;
    };
    std::vector<std::vector<const Polyline*>> kept(taken.size());
    std::vector<std::string> strays;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const SourceGlyph& glyph = *taken[i].glyph;
        bool named = false;
        for (const Polyline& line : glyph.strokes) {
            if (line.empty()) continue;
            if (!stray(line, glyph.advance)) {
                kept[i].push_back(&line);
            } else if (!named) {
                strays.push_back(DescribeCharacter(glyph.text.front()) + Where(glyph));
                named = true;
            }
        }
    }
    if (!strays.empty()) {
        out.warnings.push_back(Glyphs(strays.size()) +
                               " with strokes far outside the rest of the font, which are left out: " + Listed(strays));
    }

    // One vertical scale for the whole font: the em box onto the 32 rows,
    // the bottom of its descent on row 0. Row 0 lies below the window's
    // picture, so ink that would land there or above row 31 moves the
    // font as little as it takes, and ink taller than rows 1 to 31 is
    // scaled to fill them.
    Interval ink;
    for (const std::vector<const Polyline*>& lines : kept) {
        for (const Polyline* line : lines) {
            for (const Point p : *line) ink.Add(p.y);
        }
    }
    const double box = font.ascent + font.descent;
    double sy = box > 0 ? kRows / box : 1;
    double offset = font.descent * sy;  // row = y * sy + offset
    if (!ink.empty()) {
        if ((ink.high - ink.low) * sy > kTopRow - kBottomRow) {
            sy = (kTopRow - kBottomRow) / (ink.high - ink.low);
            offset = kBottomRow - ink.low * sy;
        } else if (ink.low * sy + offset < kBottomRow) {
            offset = kBottomRow - ink.low * sy;
        } else if (ink.high * sy + offset > kTopRow) {
            offset = kTopRow - ink.high * sy;
        }
    }

    // Across, each glyph keeps its proportions unless its ink is wider than
    // its cell; then it alone is narrowed to fit. Narrowing every glyph of a
    // width as much as its widest one needs would leave "O" half as wide as
    // it is drawn for the sake of "m", and a single-line glyph narrowed alone
    // still matches its neighbours' strokes, which have no weight to differ.
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const SourceGlyph& glyph = *taken[i].glyph;
        const int widthclass = WidthClass(taken[i].code);
        const int last = LastColumn(widthclass);
        std::vector<GridStroke>& strokes = out.glyphs[taken[i].code];
        Interval across;
        for (const Polyline* line : kept[i]) {
            for (const Point p : *line) across.Add(p.x);
        }
        if (across.empty()) continue;
        const double width = across.high - across.low;
        const double sx = width * sy > last ? last / width : sy;
        // The advance's middle on the cell's, moved as little as it takes to
        // keep the ink inside: measured from the ink's left edge, so that an
        // advance far off the ink loses none of its detail.
        const double left = std::max(0.0, std::min(CellCentre(widthclass) + (across.low - glyph.advance / 2) * sx,
                                                   last - width * sx));
        for (const Polyline* line : kept[i]) {
            GridStroke stroke;
            for (const Point p : *line) {
                const GridPoint g{ToGrid(left + (p.x - across.low) * sx, 0, last),
                                  ToGrid(p.y * sy + offset, kBottomRow, kTopRow)};
                if (stroke.empty() || stroke.back() != g) stroke.push_back(g);
            }
            strokes.push_back(stroke.size() == 1 ? AsDot(stroke.front(), widthclass) : std::move(stroke));
        }
    }
    return out;
}

}  // namespace lokvar::fontconv
