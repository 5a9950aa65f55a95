#include "variation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace lokvar::mailing {
namespace {

constexpr double kMaxShrink = 0.08;
constexpr double kMaxSlant = 0.08;   // shear, about 4.5 degrees
constexpr double kMaxWobble = 0.015;  // of the glyph's larger side

// Numbers of their own rather than a library's distributions, which differ
// between standard libraries: the same seed gives the same cards anywhere.
class Random {
public:
    Random(std::uint64_t seed, std::uint64_t glyph) : state_(seed ^ (glyph * 0x9E3779B97F4A7C15ull)) { Next(); }
    // Uniform in [0, 1).
    double Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }
    double Signed() { return 2 * Next() - 1; }

private:
    std::uint64_t state_;
};

// Around a glyph's points; empty (left > right) for a glyph without any.
struct Bounds {
    double left, bottom, right, top;
};

Bounds ExtentOf(const std::vector<Polyline>& lines) {
    Bounds e{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Polyline& line : lines) {
        for (const Point& p : line) {
            e.left = std::min(e.left, p.x);
            e.right = std::max(e.right, p.x);
            e.bottom = std::min(e.bottom, p.y);
            e.top = std::max(e.top, p.y);
        }
    }
    return e;
}

// Scales one axis of the points about the middle of `from` so that they
// span no more than `room`, then moves them to `centre`, clamped so they
// stay within [low, high].
double Place(double v, double fromLow, double fromHigh, double low, double high, double centre) {
    const double span = fromHigh - fromLow;
    const double room = high - low;
    const double factor = span > room ? (span > 0 ? room / span : 0) : 1;
    const double placed = centre + (v - (fromLow + fromHigh) / 2) * factor;
    return std::clamp(placed, low, high);
}

void VaryGlyph(layout::PlacedGlyph& glyph, double strength, Random& random) {
    const Bounds cell = ExtentOf(glyph.polylines);
    if (!(cell.left <= cell.right)) return;
    const double cx = (cell.left + cell.right) / 2, cy = (cell.bottom + cell.top) / 2;
    const double size = std::max(cell.right - cell.left, cell.top - cell.bottom);
    if (size <= 0) return;

    const double scale = 1 - strength * kMaxShrink * random.Next();
    const double slant = strength * kMaxSlant * random.Signed();
    const double wobble = strength * kMaxWobble * size;
    const double wave = 2 * std::numbers::pi / (0.7 * size);
    const double phase[4] = {random.Next() * 7, random.Next() * 7, random.Next() * 7, random.Next() * 7};
    const double moveX = random.Signed(), moveY = random.Signed();

    // A smooth field of the position, so that points that meet still meet.
    for (Polyline& line : glyph.polylines) {
        for (Point& p : line) {
            const double x = p.x - cx, y = p.y - cy;
            const double wx = wobble * std::sin(wave * p.x + phase[0]) * std::cos(wave * p.y + phase[1]);
            const double wy = wobble * std::sin(wave * p.y + phase[2]) * std::cos(wave * p.x + phase[3]);
            p = {cx + scale * (x + slant * y) + wx, cy + scale * y + wy};
        }
    }
    // Back inside the glyph's own box, wherever the slant and the wobble
    // took it, and moved by some of the room that is left.
    const Bounds now = ExtentOf(glyph.polylines);
    const auto target = [](double low, double high, double nowLow, double nowHigh, double move) {
        const double slack = std::max(0.0, (high - low) - (nowHigh - nowLow));
        return (low + high) / 2 + move * slack / 2;
    };
    const double tx = target(cell.left, cell.right, now.left, now.right, moveX);
    const double ty = target(cell.bottom, cell.top, now.bottom, now.top, moveY);
    for (Polyline& line : glyph.polylines) {
        for (Point& p : line) {
            p = {Place(p.x, now.left, now.right, cell.left, cell.right, tx),
                 Place(p.y, now.bottom, now.top, cell.bottom, cell.top, ty)};
        }
    }
}

}  // namespace

void Vary(layout::PageLayout& page, const Variation& variation) {
    if (!(variation.strength >= 0 && variation.strength <= 1)) {
        throw std::invalid_argument("the variation's strength must be from 0 to 1");
    }
    if (variation.strength == 0) return;
    for (std::size_t g = 0; g < page.glyphs.size(); ++g) {
        Random random(variation.seed, g);
        VaryGlyph(page.glyphs[g], variation.strength, random);
    }
    std::optional<Bounds> drawn;
    for (const layout::PlacedGlyph& glyph : page.glyphs) {
        const Bounds e = ExtentOf(glyph.polylines);
        if (!(e.left <= e.right)) continue;
        drawn = drawn ? Bounds{std::min(drawn->left, e.left), std::min(drawn->bottom, e.bottom),
                               std::max(drawn->right, e.right), std::max(drawn->top, e.top)}
                      : e;
    }
    using Drawn = decltype(page.drawn)::value_type;
    page.drawn.reset();
    if (drawn) page.drawn = Drawn{drawn->left, drawn->bottom, drawn->right, drawn->top};
}

}  // namespace lokvar::mailing
