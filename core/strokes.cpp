#include "code.h"
#include "strokes.h"

namespace lokvar {
namespace {

char MoveX(int x) { return static_cast<char>(x <= 5 ? 0x21 + x : 0x22 + x); }
char LineX(int x) { return static_cast<char>(x <= 27 ? 0x40 + x : 0x42 + x); }
char SetX(int x) { return static_cast<char>(0x60 + x); }
char MoveY(int y) { return static_cast<char>(y == 0 ? 0x7E : 0xA0 + y); }
char LineY(int y) { return static_cast<char>(0xC0 + y); }

std::string Where(GridPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

}  // namespace

std::string EncodeStrokes(std::span<const GridStroke> strokes, int widthclass) {
    const int maxX = LastColumn(widthclass);
    std::string out;
    GridPoint at{0, 0};
    for (const GridStroke& line : strokes) {
        if (line.size() < 2) throw std::invalid_argument("a stroke needs two points at least");
        for (std::size_t i = 0; i < line.size(); ++i) {
            const GridPoint p = line[i];
            if (p.x < 0 || p.x > maxX || p.y < 0 || p.y > 31)
                throw std::invalid_argument("point off the grid: " + Where(p));
            const bool draw = i > 0;
            if (draw && p == line[i - 1]) throw std::invalid_argument("the same point twice in a row: " + Where(p));
            if (p.y == at.y) {
                out += draw ? LineX(p.x) : MoveX(p.x);
            } else {
                if (p.x != at.x) out += SetX(p.x);
                out += draw ? LineY(p.y) : MoveY(p.y);
            }
            at = p;
        }
    }
    return out;
}

std::vector<GridStroke> PolylinesOf(std::string_view strokes) {
    std::vector<GridStroke> lines;
    GridPoint pen{0, 0};
    bool fresh = true;
    InterpretStrokes(
        strokes,
        [&](int x, int y) {
            pen = {x, y};
            fresh = true;
        },
        [&](int x, int y) {
            if (fresh) lines.push_back({pen});
            fresh = false;
            pen = {x, y};
            lines.back().push_back(pen);
        });
    return lines;
}

}  // namespace lokvar
