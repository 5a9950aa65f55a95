#include "code.h"
#include "strokes.h"

namespace lokvar {
namespace {

// The byte of each command, found in the command table: each one the
// encoder writes has a byte of its own.
constexpr auto kCommandBytes = [] {
    std::array<std::array<std::array<char, 32>, 3>, 3> bytes{};
    for (std::size_t b = 0; b < kStrokeCommands.size(); ++b) {
        const StrokeCommand command = kStrokeCommands[b];
        bytes[static_cast<std::size_t>(command.sets)][static_cast<std::size_t>(command.pen)][command.value] =
            static_cast<char>(b);
    }
    return bytes;
}();

char ByteOf(StrokeCommand::Sets sets, StrokeCommand::Pen pen, int value) {
    return kCommandBytes[static_cast<std::size_t>(sets)][static_cast<std::size_t>(pen)][static_cast<std::size_t>(value)];
}

using Sets = StrokeCommand::Sets;
using Pen = StrokeCommand::Pen;
char MoveX(int x) { return ByteOf(Sets::kX, Pen::kMoves, x); }
char LineX(int x) { return ByteOf(Sets::kX, Pen::kDraws, x); }
char SetX(int x) { return ByteOf(Sets::kX, Pen::kStays, x); }
char MoveY(int y) { return ByteOf(Sets::kY, Pen::kMoves, y); }
char LineY(int y) { return ByteOf(Sets::kY, Pen::kDraws, y); }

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
