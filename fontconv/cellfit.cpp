#include "fontconv.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace lokvar::fontconv {
namespace {

constexpr int kRows = 32;
// The rows the window shows.
constexpr int kBottomRow = 1;
constexpr int kTopRow = 31;

struct Taken {
    Code code;
    const SourceGlyph* glyph;
};

std::string Glyphs(std::size_t n) { return std::to_string(n) + (n == 1 ? " glyph" : " glyphs"); }

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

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

}  // namespace

ImportedFont FitSourceFont(const SourceFont& font) {
    ImportedFont out;
    out.notes = font.notes;
    std::vector<Taken> taken;
    std::map<Code, const SourceGlyph*> byCode;
    std::vector<std::string> noCharacter, several, unholdable, repeats;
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
        const std::optional<Code> code = TypedCode(c);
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
        if (!list.empty()) out.warnings.push_back(Glyphs(list.size()) + " left out, " + why + ": " + Joined(list));
    };
    warn(noCharacter, "standing for no character");
    warn(several, "each for more than one character");
    warn(unholdable, "for characters that code page 932 cannot hold");
    warn(repeats, "typed as the same code as an earlier glyph");

    // One vertical scale for the whole font: the em box onto the 32 rows,
    // the bottom of its descent on row 0. Row 0 lies below the window's
    // picture, so ink that would land there or above row 31 moves the
    // font as little as it takes, and ink taller than rows 1 to 31 is
    // scaled to fill them.
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (const Taken& t : taken) {
        for (const auto& line : t.glyph->strokes) {
            for (const Vec2 p : line) {
                low = std::min(low, p.y);
                high = std::max(high, p.y);
            }
        }
    }
    const double box = font.ascent + font.descent;
    double sy = box > 0 ? kRows / box : 1;
    double offset = font.descent * sy;  // row = y * sy + offset
    if (low <= high) {
        if ((high - low) * sy > kTopRow - kBottomRow) {
            sy = (kTopRow - kBottomRow) / (high - low);
            offset = kBottomRow - low * sy;
        } else if (low * sy + offset < kBottomRow) {
            offset = kBottomRow - low * sy;
        } else if (high * sy + offset > kTopRow) {
            offset = kTopRow - high * sy;
        }
    }

    // The same scale across, unless a width class's glyphs would then reach
    // out of their columns.
    double sx[3] = {0, sy, sy};
    for (const int widthclass : {1, 2}) {
        double reach = 0;
        for (const Taken& t : taken) {
            if (WidthClass(t.code) != widthclass) continue;
            for (const auto& line : t.glyph->strokes) {
                for (const Vec2 p : line) reach = std::max(reach, std::abs(p.x - t.glyph->advance / 2));
            }
        }
        if (reach * sx[widthclass] > CellCentre(widthclass)) sx[widthclass] = CellCentre(widthclass) / reach;
    }

    for (const Taken& t : taken) {
        const int widthclass = WidthClass(t.code);
        std::vector<GridStroke>& strokes = out.glyphs[t.code];
        for (const auto& line : t.glyph->strokes) {
            if (line.empty()) continue;
            GridStroke stroke;
            for (const Vec2 p : line) {
                const GridPoint g{ToGrid(CellCentre(widthclass) + (p.x - t.glyph->advance / 2) * sx[widthclass], 0,
                                         LastColumn(widthclass)),
                                  ToGrid(p.y * sy + offset, kBottomRow, kTopRow)};
                if (stroke.empty() || stroke.back() != g) stroke.push_back(g);
            }
            strokes.push_back(stroke.size() == 1 ? AsDot(stroke.front(), widthclass) : std::move(stroke));
        }
    }
    return out;
}

}  // namespace lokvar::fontconv
