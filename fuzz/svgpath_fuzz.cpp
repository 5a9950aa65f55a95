// Arbitrary bytes as SVG path data: read, flattened at a coarse and a fine
// tolerance. Reading either succeeds or says where it stopped, inside the
// data; flattening gives one polyline per subpath, starting at the
// subpath's start, finite and without repeated points; and flattening
// within a budget of points gives the same or refuses, and refuses when
// the polylines hold more points than the budget.
#include "svgpath.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

using namespace lokvar::fontconv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Subpath> path;
    try {
        path = ParsePath(text);
    } catch (const PathError& e) {
        if (e.offset() > size) std::abort();
        return 0;
    }
    for (const double tolerance : {0.5, 0.01}) {
        const std::vector<Polyline> lines = FlattenPath(path, tolerance);
        if (lines.size() != path.size()) std::abort();
        std::size_t points = 0;
        for (const Polyline& line : lines) points += line.size();
        const std::size_t budget = size * 2;
        try {
            const std::vector<Polyline> within = FlattenPath(path, tolerance, budget);
            if (points > budget || within.size() != lines.size()) std::abort();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (within[i].size() != lines[i].size()) std::abort();
            }
        } catch (const std::length_error&) {
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Polyline& line = lines[i];
            if (line.empty() || line[0].x != path[i].start.x || line[0].y != path[i].start.y) std::abort();
            for (std::size_t k = 0; k < line.size(); ++k) {
                if (!std::isfinite(line[k].x) || !std::isfinite(line[k].y)) std::abort();
                if (k > 0 && line[k].x == line[k - 1].x && line[k].y == line[k - 1].y) std::abort();
            }
        }
    }
    return 0;
}
