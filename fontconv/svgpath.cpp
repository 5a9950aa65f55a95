// SVG path data: the grammar of the path element's "d" attribute, read into
// absolute segments, and curves turned into polylines.
#include "svgpath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

namespace lokvar::fontconv {

PathError::PathError(const std::string& what, std::size_t offset)
    : Error(ErrorKind::Input, what + " at byte " + std::to_string(offset)), offset_(offset) {}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool Finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(double s, Point a) { return {s * a.x, s * a.y}; }

class PathReader {
public:
    PathReader(std::string_view data, std::size_t maxPoints) : d_(data), maxPoints_(maxPoints) {}

    std::vector<Subpath> Read() {
        SkipSpace();
        if (AtEnd()) return {};
        if (d_[at_] != 'M' && d_[at_] != 'm') Fail("a path starts with a move (M or m)");
        while (!AtEnd()) {
            const char command = d_[at_];
            const std::size_t commandAt = at_;
            ++at_;
            Command(command, commandAt);
            SkipSpace();
        }
        return std::move(path_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw PathError(what, at_); }

    bool AtEnd() const { return at_ >= d_.size(); }

    void SkipSpace() {
        while (!AtEnd() && IsSpace(d_[at_])) ++at_;
    }

    // Space, then at most one comma and more space.
    void SkipSeparator() {
        SkipSpace();
        if (!AtEnd() && d_[at_] == ',') {
            ++at_;
            SkipSpace();
        }
    }

    bool NumberFollows() const {
        if (AtEnd()) return false;
        const char c = d_[at_];
        return IsDigit(c) || c == '+' || c == '-' || c == '.';
    }

    // After the arguments of one command: either another set follows (the
    // command repeats), or a command letter, or the end. A comma commits to
    // another set.
    bool MoreArguments() {
        SkipSpace();
        if (!AtEnd() && d_[at_] == ',') {
            ++at_;
            SkipSpace();
            if (!NumberFollows()) Fail("expected a number");
            return true;
        }
        return NumberFollows();
    }

    double Number() {
        const std::size_t start = at_;
        std::size_t p = at_;
        if (p < d_.size() && (d_[p] == '+' || d_[p] == '-')) ++p;
        const std::size_t mantissa = p;
        while (p < d_.size() && IsDigit(d_[p])) ++p;
        bool digits = p > mantissa;
        if (p < d_.size() && d_[p] == '.') {
            const std::size_t fraction = ++p;
            while (p < d_.size() && IsDigit(d_[p])) ++p;
            digits = digits || p > fraction;
        }
        if (!digits) Fail("expected a number");
        // An "e" belongs to the number only with digits after it, so that a
        // stray letter reads as the next (unknown) command.
        if (p < d_.size() && (d_[p] == 'e' || d_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < d_.size() && (d_[q] == '+' || d_[q] == '-')) ++q;
            if (q < d_.size() && IsDigit(d_[q])) {
                while (q < d_.size() && IsDigit(d_[q])) ++q;
                p = q;
            }
        }
        // from_chars takes no "+", and the grammar above has already
        // decided where the number ends.
        const std::size_t parseFrom = d_[start] == '+' ? start + 1 : start;
        double value = 0;
        const auto [end, ec] = std::from_chars(d_.data() + parseFrom, d_.data() + p, value);
        if (ec == std::errc::result_out_of_range || !std::isfinite(value)) Fail("number out of range");
        if (ec != std::errc() || end != d_.data() + p) Fail("expected a number");
        at_ = p;
        return value;
    }

    double Argument(bool first) {
        if (!first) SkipSeparator();
        return Number();
    }

    Point Pair(bool first, bool relative) {
        const double x = Argument(first);
        const double y = Argument(false);
        return relative ? current_ + Point{x, y} : Point{x, y};
    }

    bool Flag() {
        SkipSeparator();
        if (AtEnd() || (d_[at_] != '0' && d_[at_] != '1')) Fail("an arc flag is 0 or 1");
        return d_[at_++] == '1';
    }

    void Check(Point p) const {
        if (!Finite(p)) Fail("coordinate out of range");
    }

    // Every subpath and segment will make a point when flattened; data that
    // would make too many is refused before it takes the memory.
    void CountPoint() {
        if (++points_ > maxPoints_) throw std::length_error("more than " + std::to_string(maxPoints_) + " points");
    }

    Subpath& Open() {
        if (path_.back().closed) {
            // Drawing after a close starts a new subpath where the last began.
            CountPoint();
            path_.push_back({start_, {}, false});
        }
        return path_.back();
    }

    void Add(PathSegment segment) {
        Check(segment.c1);
        Check(segment.c2);
        Check(segment.end);
        Subpath& sub = Open();
        CountPoint();
        sub.segments.push_back(segment);
        current_ = segment.end;
    }

    void Command(char command, std::size_t commandAt) {
        const bool relative = command >= 'a' && command <= 'z';
        const char upper = relative ? static_cast<char>(command - 'a' + 'A') : command;
        if (upper == 'Z') {
            Subpath& sub = path_.back();
            if (!sub.closed) {
                CountPoint();
                sub.segments.push_back({SegmentKind::Line, current_, current_, sub.start});
                sub.closed = true;
            }
            current_ = start_;
            lastControl_.reset();
            lastKind_ = 'Z';
            return;
        }
        if (std::string_view("MLHVCSQTA").find(upper) == std::string_view::npos) {
            at_ = commandAt;
            Fail(std::string("unknown command '") + command + "'");
        }
        SkipSpace();
        char kind = upper;
        do {
            Arguments(kind, relative);
            // Pairs after a move are lines.
            if (kind == 'M') kind = 'L';
        } while (MoreArguments());
    }

    // The first argument of a set follows its command letter or a separator
    // already skipped.
    void Arguments(char kind, bool relative) {
        switch (kind) {
            case 'M': {
                const Point to = Pair(true, relative);
                Check(to);
                CountPoint();
                path_.push_back({to, {}, false});
                current_ = start_ = to;
                lastControl_.reset();
                break;
            }
            case 'L':
                Line(Pair(true, relative));
                break;
            case 'H': {
                const double x = Argument(true);
                Line({relative ? current_.x + x : x, current_.y});
                break;
            }
            case 'V': {
                const double y = Argument(true);
                Line({current_.x, relative ? current_.y + y : y});
                break;
            }
            case 'C': {
                const Point c1 = Pair(true, relative);
                const Point c2 = Pair(false, relative);
                const Point end = Pair(false, relative);
                Cubic(c1, c2, end);
                break;
            }
            case 'S': {
                // The first control point mirrors the last cubic's second one.
                const Point c1 = lastKind_ == 'C' && lastControl_ ? 2.0 * current_ - *lastControl_ : current_;
                const Point c2 = Pair(true, relative);
                const Point end = Pair(false, relative);
                Cubic(c1, c2, end);
                break;
            }
            case 'Q': {
                const Point c = Pair(true, relative);
                const Point end = Pair(false, relative);
                Quadratic(c, end);
                break;
            }
            case 'T': {
                const Point c = lastKind_ == 'Q' && lastControl_ ? 2.0 * current_ - *lastControl_ : current_;
                Quadratic(c, Pair(true, relative));
                break;
            }
            case 'A': {
                PathSegment arc{SegmentKind::Arc, {}, {}, {}};
                arc.rx = Argument(true);
                arc.ry = Argument(false);
                arc.rotation = Argument(false);
                arc.largeArc = Flag();
                arc.sweep = Flag();
                arc.end = Pair(false, relative);
                arc.c1 = arc.c2 = current_;
                Add(arc);
                lastControl_.reset();
                lastKind_ = 'A';
                break;
            }
        }
    }

    void Line(Point to) {
        Add({SegmentKind::Line, current_, current_, to});
        lastControl_.reset();
        lastKind_ = 'L';
    }

    void Cubic(Point c1, Point c2, Point end) {
        Add({SegmentKind::Cubic, c1, c2, end});
        lastControl_ = c2;
        lastKind_ = 'C';
    }

    void Quadratic(Point c, Point end) {
        Add({SegmentKind::Quadratic, c, c, end});
        lastControl_ = c;
        lastKind_ = 'Q';
    }

    std::string_view d_;
    std::size_t maxPoints_;
    std::size_t points_ = 0;
    std::size_t at_ = 0;
    std::vector<Subpath> path_;
    Point current_{};
    Point start_{};
    std::optional<Point> lastControl_;
    char lastKind_ = 'M';
};

// Curves are cut into pieces of equal parameter steps; the number of pieces
// comes from the bound on a Bezier curve's distance from its chords (the
// largest second difference of its control points), so every point of the
// curve lies within the tolerance of the polyline.
constexpr double kMaxPieces = 1024;

int Pieces(double needed) {
    if (!(needed <= kMaxPieces)) return static_cast<int>(kMaxPieces);  // NaN too
    return std::max(1, static_cast<int>(std::ceil(needed)));
}

double Length(Point v) { return std::hypot(v.x, v.y); }

void Push(Polyline& line, Point p) {
    if (line.empty() || line.back().x != p.x || line.back().y != p.y) line.push_back(p);
}

// The points a path may still make; each segment takes its share before its
// points are made.
class Budget {
public:
    explicit Budget(std::size_t points) : left_(points), limit_(points) {}
    void Take(std::size_t points) {
        if (points > left_) throw std::length_error("more than " + std::to_string(limit_) + " points");
        left_ -= points;
    }

private:
    std::size_t left_;
    std::size_t limit_;
};

void FlattenQuadratic(Polyline& line, Point p0, Point c, Point p1, double tolerance, Budget& budget) {
    const double m = Length(p0 - 2.0 * c + p1);
    const int n = Pieces(std::sqrt(m / (4 * tolerance)));
    budget.Take(static_cast<std::size_t>(n));
    for (int i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double u = 1 - t;
        Push(line, (u * u) * p0 + (2 * u * t) * c + (t * t) * p1);
    }
    Push(line, p1);
}

void FlattenCubic(Polyline& line, Point p0, Point c1, Point c2, Point p1, double tolerance, Budget& budget) {
    const double m = std::max(Length(p0 - 2.0 * c1 + c2), Length(c1 - 2.0 * c2 + p1));
    const int n = Pieces(std::sqrt(0.75 * m / tolerance));
    budget.Take(static_cast<std::size_t>(n));
    for (int i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double u = 1 - t;
        Push(line, (u * u * u) * p0 + (3 * u * u * t) * c1 + (3 * u * t * t) * c2 + (t * t * t) * p1);
    }
    Push(line, p1);
}

// The endpoint arc converted to its centre, radii (scaled up when too small
// to reach the end point) and angles, as the SVG implementation notes give it.
// An arc that makes no more than its end point counts that one point, as
// every segment does.
void FlattenArc(Polyline& line, Point p0, const PathSegment& arc, double tolerance, Budget& budget) {
    const Point p1 = arc.end;
    if (p0.x == p1.x && p0.y == p1.y) {
        budget.Take(1);
        return;
    }
    double rx = std::abs(arc.rx);
    double ry = std::abs(arc.ry);
    if (rx == 0 || ry == 0) {
        budget.Take(1);
        Push(line, p1);
        return;
    }
    const double phi = arc.rotation * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const Point half = 0.5 * (p0 - p1);
    const double x1 = cosPhi * half.x + sinPhi * half.y;
    const double y1 = -sinPhi * half.x + cosPhi * half.y;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double num = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    double k = std::sqrt(std::max(0.0, num / den));
    if (arc.largeArc == arc.sweep) k = -k;
    const double cx1 = k * rx * y1 / ry;
    const double cy1 = -k * ry * x1 / rx;
    const Point centre{cosPhi * cx1 - sinPhi * cy1 + 0.5 * (p0.x + p1.x),
                      sinPhi * cx1 + cosPhi * cy1 + 0.5 * (p0.y + p1.y)};
    const double theta1 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double delta = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - theta1;
    if (arc.sweep && delta < 0) delta += 2 * std::numbers::pi;
    if (!arc.sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (!Finite(centre) || !std::isfinite(delta)) {
        budget.Take(1);
        Push(line, p1);
        return;
    }
    // A chord spanning angle a lies within r (1 - cos(a / 2)) of the arc.
    const double r = std::max(rx, ry);
    const double step = 2 * std::acos(std::clamp(1 - tolerance / r, -1.0, 1.0));
    const int n = Pieces(step > 0 ? std::abs(delta) / step : kMaxPieces);
    budget.Take(static_cast<std::size_t>(n));
    for (int i = 1; i < n; ++i) {
        const double t = theta1 + delta * i / n;
        const double ex = rx * std::cos(t);
        const double ey = ry * std::sin(t);
        Push(line, {centre.x + cosPhi * ex - sinPhi * ey, centre.y + sinPhi * ex + cosPhi * ey});
    }
    Push(line, p1);
}

}  // namespace

std::vector<Subpath> ParsePath(std::string_view data, std::size_t maxPoints) {
    return PathReader(data, maxPoints).Read();
}

std::vector<Polyline> FlattenPath(std::span<const Subpath> path, double tolerance, std::size_t maxPoints) {
    if (!(tolerance > 0) || !std::isfinite(tolerance)) throw std::invalid_argument("tolerance must be positive");
    Budget budget(maxPoints);
    std::vector<Polyline> lines;
    for (const Subpath& sub : path) {
        budget.Take(1);
        Polyline line{sub.start};
        Point at = sub.start;
        for (const PathSegment& s : sub.segments) {
            switch (s.kind) {
                case SegmentKind::Line:
                    budget.Take(1);
                    Push(line, s.end);
                    break;
                case SegmentKind::Quadratic:
                    FlattenQuadratic(line, at, s.c1, s.end, tolerance, budget);
                    break;
                case SegmentKind::Cubic:
                    FlattenCubic(line, at, s.c1, s.c2, s.end, tolerance, budget);
                    break;
                case SegmentKind::Arc:
                    FlattenArc(line, at, s, tolerance, budget);
                    break;
            }
            at = s.end;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<Polyline> FlattenPath(std::string_view data, double tolerance, std::size_t maxPoints) {
    const std::vector<Subpath> path = ParsePath(data, maxPoints);
    return FlattenPath(path, tolerance, maxPoints);
}

}  // namespace lokvar::fontconv
