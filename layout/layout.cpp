#include "layout.h"

#include "blocksettings.h"

#include "orientation.h"
#include "pen.h"
#include "render.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <span>
#include <tuple>

namespace lokvar::layout {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// --proportional: the gap after a half-width glyph's strokes, and the
// advance of one that draws nothing (a space), in grid columns.
constexpr double kProportionalGapColumns = 3;
constexpr double kProportionalSpaceColumns = 8;

// A glyph as the window draws it, in pixels at the block's scales, Y up
// from grid row 0, X from the cell's left edge.
struct Shape {
    int widthClass = 2;
    std::vector<Polyline> polylines;
    bool inked = false;
    double left = 0, right = 0, bottom = 0, top = 0;  // the strokes' extent
};

// Records DrawGlyph's moves and lines as polylines: a line that starts
// where the previous one ended goes on with it, a line of no length is a
// dot, and a dot that the next line leaves from becomes that line.
class Recorder : public PenTarget {
public:
    void MoveTo(Pixel to) override { pen_ = to; }
    void LineTo(Pixel to) override {
        const Point from = At(pen_);
        const Point p = At(to);
        if (drawing_ && ended_ == pen_) {
            Polyline& points = shape.polylines.back();
            if (to == pen_) return;
            if (points.size() == 2 && points[0].x == points[1].x && points[0].y == points[1].y) points.pop_back();
            points.push_back(p);
        } else {
            shape.polylines.push_back({from, p});
            drawing_ = true;
        }
        ended_ = to;
        pen_ = to;
    }
    Shape shape;

private:
    static Point At(Pixel p) { return {static_cast<double>(p.x), -static_cast<double>(p.y)}; }
    Pixel pen_{0, 0};
    Pixel ended_{0, 0};
    bool drawing_ = false;
};

using ShapeKey = std::tuple<Code, std::int32_t, std::int32_t>;

class Shapes {
public:
    explicit Shapes(GlyphSource& glyphs) : glyphs_(glyphs) {}
    const Shape& Of(Code code, std::int32_t scx, std::int32_t scy) {
        const ShapeKey key{code, scx, scy};
        if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
        Recorder recorder;
        GlyphPen pen{recorder, 0, 0, scx, scy};
        DrawGlyph(pen, glyphs_.Find(code), WidthClass(code));
        Shape& shape = cache_[key] = std::move(recorder.shape);
        shape.widthClass = WidthClass(code);
        shape.left = shape.bottom = kInfinity;
        shape.right = shape.top = -kInfinity;
        for (const auto& polyline : shape.polylines) {
            for (const Point p : polyline) {
                shape.left = std::min(shape.left, p.x);
                shape.right = std::max(shape.right, p.x);
                shape.bottom = std::min(shape.bottom, p.y);
                shape.top = std::max(shape.top, p.y);
            }
        }
        shape.inked = !shape.polylines.empty();
        if (!shape.inked) shape.left = shape.right = shape.bottom = shape.top = 0;
        return shape;
    }

private:
    GlyphSource& glyphs_;
    std::map<ShapeKey, Shape> cache_;
};

// How a piece of a line is drawn.
enum class Stance {
    Upright,   // as in horizontal text
    Moved,     // upright, moved to where vertical text sets it (、。 small kana)
    Turned,    // 90 degrees clockwise
    Combined,  // digits side by side in one upright cell
};

struct Piece {
    std::size_t first;  // characters of the paragraph
    std::size_t count;
    Stance stance;
    LineItem item;
};

// The fixed measures of a block in pixels.
struct Metrics {
    double cellHeight;  // grid rows 0 to 31
    double fullWidth;   // grid columns 0 to 29 of a full-width cell
    double fullGap;     // between two full-width cells
    double thickness;   // of a line, across it
    double tracking;    // in pixels at the size asked for
    double pitch;
};

bool IsHalfWidthDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A half-width glyph's proportional measures: where its strokes start, and
// how far it advances.
std::pair<double, double> ProportionalSpan(const Shape& shape, std::int32_t scx) {
    if (!shape.inked) return {0, kProportionalSpaceColumns * scx};
    return {shape.left, shape.right - shape.left + kProportionalGapColumns * scx};
}

struct Paragraph {
    std::u32string text;
    std::vector<Code> codes;
    std::vector<Piece> pieces;
    std::vector<LineItem> items;
};

Paragraph MakeParagraph(const std::u32string& text, const BlockStyle& style, const Metrics& m, Shapes& shapes) {
    Paragraph p;
    p.text = text;
    for (const char32_t c : text) p.codes.push_back(CodeOf(c));
    const std::vector<bool> unicode = UnicodeLineBreaks(text);
    const std::vector<bool> japanese = JapaneseLineBreaks(text, unicode);
    const bool vertical = style.direction == Direction::Vertical;
    for (std::size_t i = 0; i < text.size();) {
        const Shape& shape = shapes.Of(p.codes[i], style.scx, style.scy);
        const bool half = shape.widthClass == 1;
        Piece piece{i, 1, Stance::Upright, {}};
        // Along the line: what the cell covers and how far it advances.
        double extent = LastColumn(shape.widthClass) * static_cast<double>(style.scx);
        double advance = static_cast<double>(CellAdvance(shape.widthClass, style.scx));
        if (style.proportional && half) {
            const auto [start, span] = ProportionalSpan(shape, style.scx);
            extent = shape.inked ? shape.right - start : span;
            advance = span;
        }
        if (vertical) {
            std::size_t digits = 0;
            while (i + digits < text.size() && IsHalfWidthDigit(text[i + digits])) ++digits;
            const bool runStarts = i == 0 || !IsHalfWidthDigit(text[i - 1]);
            const VerticalOrientation o = VerticalOrientationOf(text[i]);
            if (style.tateChuYoko > 0 && digits > 0 && runStarts && digits <= std::size_t(style.tateChuYoko)) {
                piece.stance = Stance::Combined;
                piece.count = digits;
            } else if (o == VerticalOrientation::R || o == VerticalOrientation::Tr) {
                piece.stance = Stance::Turned;
            } else {
                // Glyphs set low in their cell for horizontal text (、。 and
                // small kana, whose strokes stay out of the top quarter) are
                // what has a vertical position of its own.
                piece.stance = o == VerticalOrientation::Tu && shape.inked && shape.top < 0.75 * m.cellHeight
                                   ? Stance::Moved
                                   : Stance::Upright;
            }
            if (piece.stance != Stance::Turned) {
                extent = m.cellHeight;
                advance = m.cellHeight + m.fullGap;
            }
        }
        piece.item.advance = advance + m.tracking;
        piece.item.extent = extent;
        piece.item.breakBefore = i > 0 && japanese[i];
        piece.item.space = piece.count == 1 && IsSpace(text[i]);
        piece.item.hangs = MayHang(text[i]);
        // Justification leaves Latin words whole: between two half-width
        // characters it widens only where the line could break.
        const bool bothHalf = i > 0 && half && WidthClass(p.codes[i - 1]) == 1;
        piece.item.stretchBefore = i > 0 && (!bothHalf || unicode[i]);
        p.pieces.push_back(piece);
        p.items.push_back(piece.item);
        i += piece.count;
    }
    return p;
}

struct Line {
    std::size_t paragraph;
    LineSpan span;
    bool lastOfParagraph;
};

struct Arrangement {
    std::vector<Line> lines;
    std::size_t capacity = 0;  // lines that fit across the box
    double length = 0;         // along a line
    bool overlong = false;     // a line longer than that: a character wider than the box
    bool Fits() const { return lines.size() <= capacity && !overlong; }
};

// The lines of every paragraph for a line `length` long (in pixels).
std::vector<Line> BreakParagraphs(const std::vector<Paragraph>& paragraphs, double length, bool hanging) {
    std::vector<Line> lines;
    for (std::size_t k = 0; k < paragraphs.size(); ++k) {
        const std::vector<LineSpan> spans = FillLines(paragraphs[k].items, length, hanging);
        for (std::size_t j = 0; j < spans.size(); ++j) lines.push_back({k, spans[j], j + 1 == spans.size()});
    }
    return lines;
}

std::size_t Capacity(double across, const Metrics& m) {
    if (across + kSlack < m.thickness) return 0;
    return static_cast<std::size_t>(std::floor((across - m.thickness) / m.pitch + kSlack)) + 1;
}

std::size_t LeftOverCount(const std::vector<Paragraph>& paragraphs, const Arrangement& a, std::size_t paragraph) {
    std::size_t count = 0;
    for (std::size_t k = a.capacity; k < a.lines.size(); ++k) {
        const Line& line = a.lines[k];
        if (line.paragraph != paragraph) continue;
        const Paragraph& p = paragraphs[line.paragraph];
        for (std::size_t i = line.span.begin; i < line.span.end; ++i) {
            for (std::size_t c = 0; c < p.pieces[i].count; ++c) count += IsSpace(p.text[p.pieces[i].first + c]) ? 0 : 1;
        }
    }
    return count;
}

std::string Characters(std::size_t n) { return std::to_string(n) + (n == 1 ? " character" : " characters"); }

// "12 characters of paragraph 3 do not fit the 60 x 20 mm box", and those
// of later paragraphs.
std::string LeftOverText(const std::vector<Paragraph>& paragraphs, const Arrangement& a, const SizeMm& box) {
    const std::size_t first = a.lines[a.capacity].paragraph;
    std::size_t later = 0;
    for (std::size_t k = first + 1; k < paragraphs.size(); ++k) later += LeftOverCount(paragraphs, a, k);
    const std::size_t count = LeftOverCount(paragraphs, a, first);
    std::string text = Characters(count) + " of paragraph " + std::to_string(first + 1);
    if (later > 0) text += " and " + Characters(later) + " of the paragraphs after it";
    return text + (count == 1 && later == 0 ? " does" : " do") + " not fit the " + FormatMm(box.width) + " x " + FormatMm(box.height) + " mm box";
}

std::string BlockName(const Page& page, std::size_t block) {
    return page.blocks.size() > 1 ? "block " + std::to_string(block + 1) + ": " : "";
}

// Draws a piece whose start lies `along` from the line's start, on line
// `k`, into box coordinates in pixels (origin at the box's lower left).
void DrawPiece(const Paragraph& p, const Piece& piece, const BlockStyle& style, const Metrics& m, Shapes& shapes,
               double boxWidth, double boxHeight, std::size_t k, double along,
               const std::function<void(std::size_t, const Polyline&)>& out) {
    const bool vertical = style.direction == Direction::Vertical;
    if (!vertical) {
        const double baseline = boxHeight - m.cellHeight - static_cast<double>(k) * m.pitch;
        const Shape& shape = shapes.Of(p.codes[piece.first], style.scx, style.scy);
        const double shift = style.proportional && shape.widthClass == 1 ? ProportionalSpan(shape, style.scx).first : 0;
        for (const auto& polyline : shape.polylines) {
            Polyline points;
            for (const Point q : polyline) points.push_back({along + q.x - shift, baseline + q.y});
            out(piece.first, points);
        }
        return;
    }
    const double centre = boxWidth - m.thickness / 2 - static_cast<double>(k) * m.pitch;
    const double top = boxHeight - along;
    if (piece.stance == Stance::Combined) {
        double width = 0;
        std::vector<double> offsets;
        for (std::size_t c = 0; c < piece.count; ++c) {
            const Shape& shape = shapes.Of(p.codes[piece.first + c], style.scx, style.scy);
            double advance = static_cast<double>(CellAdvance(shape.widthClass, style.scx));
            double start = 0;
            if (style.proportional) std::tie(start, advance) = ProportionalSpan(shape, style.scx);
            offsets.push_back(width - start);
            width += c + 1 == piece.count ? (style.proportional ? advance - kProportionalGapColumns * style.scx
                                                                 : LastColumn(shape.widthClass) * double(style.scx))
                                          : advance;
        }
        // Narrowed to the full-width cell where the digits are wider.
        const double squeeze = std::min(1.0, m.fullWidth / width);
        for (std::size_t c = 0; c < piece.count; ++c) {
            const Shape& shape = shapes.Of(p.codes[piece.first + c], style.scx, style.scy);
            for (const auto& polyline : shape.polylines) {
                Polyline points;
                for (const Point q : polyline) {
                    points.push_back({centre + (offsets[c] + q.x - width / 2) * squeeze, top - m.cellHeight + q.y});
                }
                out(piece.first + c, points);
            }
        }
        return;
    }
    const Shape& shape = shapes.Of(p.codes[piece.first], style.scx, style.scy);
    const double cellWidth = LastColumn(shape.widthClass) * static_cast<double>(style.scx);
    if (piece.stance == Stance::Turned) {
        double middle = cellWidth / 2;
        if (style.proportional && shape.widthClass == 1 && shape.inked) middle = (shape.left + shape.right) / 2;
        const double slotMiddle = top - piece.item.extent / 2;
        for (const auto& polyline : shape.polylines) {
            Polyline points;
            for (const Point q : polyline) {
                const double u = q.x - middle;
                const double v = q.y - m.cellHeight / 2;
                points.push_back({centre + v, slotMiddle - u});  // clockwise
            }
            out(piece.first, points);
        }
        return;
    }
    // Upright, centred across the column, the cell's top at the slot's top.
    double moveX = 0, moveY = 0;
    if (piece.stance == Stance::Moved) {
        // Mirrored across the cell's falling diagonal: what sits low and to
        // the left for horizontal text sits high and to the right, what sits
        // low in the middle sits at the right in the middle.
        const double dx = (shape.left + shape.right) / 2 - cellWidth / 2;
        const double dy = (shape.bottom + shape.top) / 2 - m.cellHeight / 2;
        moveX = -dy - dx;
        moveY = -dx - dy;
    }
    for (const auto& polyline : shape.polylines) {
        Polyline points;
        for (const Point q : polyline) {
            points.push_back({centre - cellWidth / 2 + q.x + moveX, top - m.cellHeight + q.y + moveY});
        }
        out(piece.first, points);
    }
}

}  // namespace

Code CodeOf(char32_t c) { return TypedCode(c).value_or(Code{'?'}); }

std::vector<std::u32string> Paragraphs(std::u32string_view text) {
    std::vector<std::u32string> paragraphs(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r' || text[i] == U'\n') {
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            paragraphs.emplace_back();
        } else {
            paragraphs.back() += text[i];
        }
    }
    return paragraphs;
}

std::vector<Code> CodesOf(const Page& page) {
    std::vector<Code> codes;
    for (const Block& block : page.blocks) {
        if (block.style.capHeightMm) codes.push_back('H');
        for (const std::u32string& paragraph : Paragraphs(block.text)) {
            for (const char32_t c : paragraph) codes.push_back(CodeOf(c));
        }
    }
    return codes;
}

std::string FormatFixed(double value, int decimals) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string s(buffer, result.ptr);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string FormatMm(double mm) { return FormatFixed(mm, 3); }

PageLayout LayOutPage(const Page& page, GlyphSource& glyphs) {
    Shapes shapes(glyphs);
    PageLayout result;
    // Box coordinates in millimetres of every block, before the page's
    // origin is known when there is no page.
    std::vector<PlacedGlyph> placed;
    double minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;
    const auto include = [&](Point q) {
        minX = std::min(minX, q.x);
        minY = std::min(minY, q.y);
        maxX = std::max(maxX, q.x);
        maxY = std::max(maxY, q.y);
    };
    std::optional<Extent> drawn;
    const auto draw = [&](Point q) {
        include(q);
        if (!drawn) drawn = Extent{q.x, q.y, q.x, q.y};
        drawn->left = std::min(drawn->left, q.x);
        drawn->bottom = std::min(drawn->bottom, q.y);
        drawn->right = std::max(drawn->right, q.x);
        drawn->top = std::max(drawn->top, q.y);
    };

    for (std::size_t b = 0; b < page.blocks.size(); ++b) {
        const Block& block = page.blocks[b];
        const BlockStyle& style = block.style;
        const std::string name = BlockName(page, b);
        const auto settingsError = [&](const std::string& what) {
            throw LayoutError(LayoutError::Kind::Settings, name + what);
        };
        if (style.scx < 1 || style.scy < 1) {
            settingsError("a layout in millimetres needs scales of 1 or more (--mirror mirrors)");
        }
        const bool vertical = style.direction == Direction::Vertical;
        double heightMm = style.heightMm;
        if (style.capHeightMm) {
            const Shape& h = shapes.Of('H', style.scx, style.scy);
            if (!h.inked || h.top <= h.bottom) {
                throw LayoutError(LayoutError::Kind::Fit,
                                  name + "the font has no H with strokes of some height to measure a cap height by");
            }
            heightMm = *style.capHeightMm * kLastRow * static_cast<double>(style.scy) / (h.top - h.bottom);
        }
        const double f0 = heightMm / (kLastRow * static_cast<double>(style.scy));  // mm per pixel at the size asked for
        Metrics m{};
        m.cellHeight = kLastRow * static_cast<double>(style.scy);
        m.fullWidth = LastColumn(2) * static_cast<double>(style.scx);
        m.fullGap = static_cast<double>(CellAdvance(2, style.scx)) - m.fullWidth;
        m.thickness = vertical ? std::max(m.fullWidth, m.cellHeight) : m.cellHeight;
        m.tracking = style.trackingMm / f0;
        m.pitch = style.linePitchMm ? *style.linePitchMm / f0 : kDefaultPitchPerHeight * m.cellHeight;
        if (m.pitch + kSlack < m.thickness) {
            const auto [pitch, thickness] = FormatApart(m.pitch * f0, m.thickness * f0);
            settingsError("the line pitch of " + pitch + " mm is less than the " +
                          (vertical ? "width of a column, " : "height of a line, ") + thickness +
                          " mm: the " + (vertical ? "columns" : "lines") + " would overlap");
        }
        if (m.tracking + std::min(m.fullWidth, LastColumn(1) * static_cast<double>(style.scx)) <= 0) {
            settingsError("a tracking of " + FormatMm(style.trackingMm) + " mm sets characters on top of each other");
        }

        std::vector<Paragraph> paragraphs;
        for (const std::u32string& text : Paragraphs(block.text)) {
            paragraphs.push_back(MakeParagraph(text, style, m, shapes));
        }

        // Lines for a box `f` mm to the pixel.
        const auto arrange = [&](double f) {
            Arrangement a;
            if (!block.box) {
                a.lines = BreakParagraphs(paragraphs, kInfinity, false);
                a.capacity = a.lines.size();
                a.length = 0;
                for (const Line& line : a.lines) {
                    a.length = std::max(a.length, LineLength(paragraphs[line.paragraph].items, line.span));
                }
                return a;
            }
            a.length = (vertical ? block.box->height : block.box->width) / f;
            a.lines = BreakParagraphs(paragraphs, a.length, style.hangingPunctuation);
            a.capacity = Capacity((vertical ? block.box->width : block.box->height) / f, m);
            for (const Line& line : a.lines) {
                LineSpan filled = line.span;
                if (filled.hanging) filled.end = --filled.drawnEnd;
                if (LineLength(paragraphs[line.paragraph].items, filled) > a.length + kSlack) a.overlong = true;
            }
            return a;
        };
        const auto tooSmall = [&](double f) {
            const double along = (vertical ? block.box->height : block.box->width) / f;
            const double across = (vertical ? block.box->width : block.box->height) / f;
            return along + kSlack < (vertical ? m.cellHeight : m.fullWidth) || across + kSlack < m.thickness;
        };

        double f = f0;
        Arrangement a = arrange(f);
        if (block.box && style.shrink && !a.Fits()) {
            // The largest size that fits, to a thousandth of the size asked.
            const double floor = kMinHeightMm / (kLastRow * static_cast<double>(style.scy));
            Arrangement fitting = floor < f0 ? arrange(floor) : Arrangement{};
            if (floor >= f0 || !fitting.Fits()) {
                throw LayoutError(LayoutError::Kind::Fit, name + "the text does not fit the " +
                                                              FormatMm(block.box->width) + " x " +
                                                              FormatMm(block.box->height) + " mm box even at a height of " +
                                                              FormatMm(kMinHeightMm) + " mm");
            }
            double low = floor, high = f0;
            while (high - low > f0 * 1e-3) {
                const double mid = (low + high) / 2;
                Arrangement trial = arrange(mid);
                if (trial.Fits()) {
                    low = mid;
                    fitting = std::move(trial);
                } else {
                    high = mid;
                }
            }
            f = low;
            a = std::move(fitting);
        } else if (block.box && tooSmall(f)) {
            settingsError("the " + FormatMm(block.box->width) + " x " + FormatMm(block.box->height) +
                          " mm box is smaller than one cell, " + FormatMm((vertical ? m.thickness : m.fullWidth) * f) +
                          " x " + FormatMm((vertical ? m.cellHeight : m.thickness) * f) + " mm");
        }

        BlockResult info{};
        info.mmPerPixel = f;
        info.heightMm = kLastRow * static_cast<double>(style.scy) * f;
        info.pitchMm = m.pitch * f;
        if (a.lines.size() > a.capacity) {
            const std::string text = LeftOverText(paragraphs, a, *block.box);
            if (style.overflow == Overflow::Error) throw LayoutError(LayoutError::Kind::Fit, name + text);
            info.leftOver = name + text;
        }

        // The box in pixels: given, or the text's own extent.
        double boxWidth, boxHeight;
        if (block.box) {
            boxWidth = block.box->width / f;
            boxHeight = block.box->height / f;
        } else {
            const double across = m.thickness + static_cast<double>(a.lines.size() - 1) * m.pitch;
            boxWidth = vertical ? across : a.length;
            boxHeight = vertical ? a.length : across;
        }

        // Box pixels to page millimetres: mirrored, turned about the box's
        // centre, then put in its place.
        const double w = boxWidth * f, h = boxHeight * f;
        const double angle = style.rotateDeg * std::numbers::pi / 180;
        const double c = std::cos(angle), s = std::sin(angle);
        const auto toPage = [&](Point q) {
            double x = q.x * f;
            const double y = q.y * f;
            if (style.mirror) x = w - x;
            const double u = x - w / 2, v = y - h / 2;
            return Point{block.position.x + w / 2 + u * c - v * s, block.position.y + h / 2 + u * s + v * c};
        };
        const Point corners[4] = {{0, 0}, {boxWidth, 0}, {boxWidth, boxHeight}, {0, boxHeight}};
        for (int k = 0; k < 4; ++k) {
            info.corners[k] = toPage(corners[k]);
            include(info.corners[k]);
        }

        const std::size_t shown = std::min(a.capacity, a.lines.size());
        for (std::size_t k = 0; k < shown; ++k) {
            const Line& line = a.lines[k];
            const Paragraph& p = paragraphs[line.paragraph];
            const std::vector<double> starts = PlaceLine(p.items, line.span, a.length, style.align, line.lastOfParagraph);
            for (std::size_t i = line.span.begin; i < line.span.drawnEnd; ++i) {
                // Every character gets its entry, a space too, so that the
                // glyphs along a line are the text's.
                const Piece& piece = p.pieces[i];
                const std::size_t base = placed.size();
                for (std::size_t ch = piece.first; ch < piece.first + piece.count; ++ch) {
                    placed.push_back({b, k, p.text[ch], {}});
                }
                DrawPiece(p, piece, style, m, shapes, boxWidth, boxHeight, k, starts[i - line.span.begin],
                          [&](std::size_t character, const Polyline& points) {
                              Polyline& out =
                                  placed[base + character - piece.first].polylines.emplace_back();
                              for (const Point q : points) {
                                  out.push_back(toPage(q));
                                  draw(out.back());
                              }
                          });
            }
        }
        result.blocks.push_back(std::move(info));
    }

    Point shift{0, 0};
    if (page.size) {
        result.size = *page.size;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            for (const auto& polyline : placed[i].polylines) {
                for (const Point q : polyline) {
                    if (q.x < -1e-6 || q.y < -1e-6 || q.x > page.size->width + 1e-6 || q.y > page.size->height + 1e-6) {
                        throw LayoutError(LayoutError::Kind::Fit,
                                          BlockName(page, placed[i].block) + "the text reaches outside the " +
                                              FormatMm(page.size->width) + " x " + FormatMm(page.size->height) +
                                              " mm page, to (" + FormatMm(q.x) + ", " + FormatMm(q.y) + ") mm");
                    }
                }
            }
        }
    } else {
        // Whatever reaches out of the box (a hanging stop, a turned box)
        // stays at zero or above.
        if (minX > maxX) minX = minY = maxX = maxY = 0;
        shift = {-minX, -minY};
        result.size = {maxX - minX, maxY - minY};
    }
    if (shift.x != 0 || shift.y != 0) {
        for (PlacedGlyph& g : placed) {
            for (auto& polyline : g.polylines) {
                for (Point& q : polyline) q = {q.x + shift.x, q.y + shift.y};
            }
        }
        for (BlockResult& info : result.blocks) {
            for (Point& q : info.corners) q = {q.x + shift.x, q.y + shift.y};
        }
        // Adding the same shift keeps every point's order along each axis.
        if (drawn) {
            *drawn = {drawn->left + shift.x, drawn->bottom + shift.y, drawn->right + shift.x, drawn->top + shift.y};
        }
    }
    result.glyphs = std::move(placed);
    result.drawn = drawn;
    return result;
}

}  // namespace lokvar::layout
