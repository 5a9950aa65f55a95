#include "glyphrasters.h"

#include "../strokes.h"
#include "spanstores.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace lokvar::internal {
namespace {

// A hash of a glyph's stroke data, which is looked up for every glyph drawn:
// a few dozen bytes, taken eight at a time.
std::uint64_t HashBytes(std::string_view bytes) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15;
    const char* const p = bytes.data();
    const std::size_t n = bytes.size();
    std::uint64_t h = n * kOdd;
    const auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * kOdd;
        h ^= h >> 29;
    };
    std::uint64_t word = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&word, p + i, 8);
            mix(word);
        }
        std::memcpy(&word, p + n - 8, 8);  // the last bytes, overlapping the ones before
        mix(word);
    } else if (n >= 4) {
        std::uint32_t head = 0, tail = 0;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        mix(std::uint64_t{head} << 32 | tail);
    } else if (n > 0) {
        mix(std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
            std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 | static_cast<unsigned char>(p[n - 1]));
    }
    return h ^ (h >> 32);
}

// The stroke commands in a form read without a branch per byte: a glyph
// mixes moves, lines and settings in no order that a branch could learn.
// The reading keeps the pen's grid point and the current one in the bytes
// of one word, pen x and y in the low two, the point's x and y in the high
// two; a byte keeps some of those bits and sets others, and a move or a line
// then brings the pen to the point.
struct StrokeByte {
    std::uint32_t keep;
    std::uint32_t set;
    std::uint32_t pen;    // 0xFFFF where the pen goes to the point (moves and lines), else 0
    std::uint32_t draws;  // 1 for a line from the pen to the point
};

constexpr std::array<StrokeByte, 256> kStrokeBytes = [] {
    using Sets = StrokeCommand::Sets;
    using Pen = StrokeCommand::Pen;
    std::array<StrokeByte, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
        const StrokeCommand command = kStrokeCommands[b];
        const std::uint32_t value = command.value;
        const std::uint32_t pen = command.pen == Pen::kStays ? 0u : 0xFFFFu;
        const std::uint32_t draws = command.pen == Pen::kDraws;
        table[b] = command.sets == Sets::kX   ? StrokeByte{0xFF00FFFF, value << 16, pen, draws}
                   : command.sets == Sets::kY ? StrokeByte{0x00FFFFFF, value << 24, pen, draws}
                                              : StrokeByte{~std::uint32_t{0}, 0, pen, draws};
    }
    return table;
}();

}  // namespace

bool GlyphRasters::Fit(const GlyphPen& cell, std::int32_t penWidth) {
    if (penWidth < 2 || penWidth > kMaxTabledWidth) return false;
    if (std::abs(std::int64_t{cell.scx}) > kMaxScale || std::abs(std::int64_t{cell.scy}) > kMaxScale) return false;
    const std::int64_t last = std::int64_t{cell.basex} + 29 * std::int64_t{cell.scx};
    return last >= INT32_MIN && last <= INT32_MAX;
}

void GlyphRasters::Forget(const GlyphPen& cell, std::int32_t penWidth) {
    ++generation_;
    scx_ = cell.scx;
    scy_ = cell.scy;
    width_ = penWidth;
    slots_.assign(kMinSlots, Slot{0, 0, 0, -1});
    keys_.clear();
    rasters_.clear();
    spans_.clear();
    GlyphPen origin = cell;
    origin.basex = 0;
    grid_ = GridPixels(origin);
    stepGeneration_ = ~std::uint64_t{0};  // the steps had extents of other scales
}

std::size_t GlyphRasters::SlotOf(std::uint64_t hash, std::string_view glyphdata) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& known = slots_[slot];
        if (known.raster < 0) return slot;
        if (known.hash == hash && std::string_view(keys_).substr(known.keyAt, known.keySize) == glyphdata) return slot;
    }
}

std::size_t GlyphRasters::Of(std::string_view glyphdata, const GlyphPen& cell, const PenShape& pen,
                             SegmentShapes& shapes) {
    if (scx_ != cell.scx || scy_ != cell.scy || width_ != pen.width) Forget(cell, pen.width);
    const std::uint64_t hash = HashBytes(glyphdata);
    if (const Slot& known = slots_[SlotOf(hash, glyphdata)]; known.raster >= 0) {
        return static_cast<std::size_t>(known.raster);
    }
    if (rasters_.size() >= kMaxRasters || spans_.size() >= kMaxSpans || keys_.size() >= kMaxKeyBytes) {
        Forget(cell, pen.width);
    }
    return Keep(hash, glyphdata, Make(glyphdata, pen, shapes));
}

// The strokes of a cell whose left edge is column 0, each segment where the
// canvas would paint its shape. Every segment's spans are set in a bitmap of
// the glyph's rows, which merges them; the runs of each row, left to right,
// are the raster's spans.
GlyphRaster GlyphRasters::Make(std::string_view glyphdata, const PenShape& pen, SegmentShapes& shapes) {
    shapes.Follow(pen.width);
    const std::uint64_t generation = shapes.generation();
    const Pixel penEnd = ReadSegments(glyphdata, pen, shapes);
    // Shapes that filled their table were forgotten on the way: those still
    // there are looked up again, and alike when made anew.
    const bool kept = generation == shapes.generation();
    const Box box = BoxOf(shapes, kept);
    GlyphRaster raster{0, 0, 0, 0, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, penEnd, 0};
    if (box.left > box.right || box.top > box.bottom) return raster;
    // A zero bit at the end of every row ends its last run.
    const auto words = static_cast<std::size_t>((box.right - box.left + 1 + 64) / 64);
    const auto rows = static_cast<std::size_t>(box.bottom - box.top + 1);
    // One word more: a mask's spill into the word after its last lands
    // there, or on the next row, and is all zeros.
    bitmap_.assign(rows * words + 1, 0);
    JobCounts jobsOfRows{};
    SetSpans(pen, shapes, kept, box, words, jobsOfRows);
    SetMasks(words, jobsOfRows);
    if (words == 1) {
        TakeRuns(raster, box, rows);
    } else {
        TakeRuns(raster, box, rows, words);
    }
    return raster;
}

// The steps name shapes by their place, which holds another shape once the
// shapes were made anew.
void GlyphRasters::FollowShapes(const SegmentShapes& shapes) {
    if (stepGeneration_ == shapes.generation()) return;
    stepShapes_.assign(std::size_t{kStepsAcross} * kStepsDown, -1);
    stepGeneration_ = shapes.generation();
}

// The glyph's segments on the grid, as InterpretStrokes gives them, into
// segments_: each byte writes one from the pen to the point it names, which
// only a line keeps. Gives where the pen ends.
Pixel GlyphRasters::ReadSegments(std::string_view glyphdata, const PenShape& pen, SegmentShapes& shapes) {
    FollowShapes(shapes);
    gridSteps_.resize(glyphdata.size() + 1);
    std::uint32_t* step = gridSteps_.data();
    std::uint32_t point = 0;
    for (const char byte : glyphdata) {
        const StrokeByte& does = kStrokeBytes[static_cast<unsigned char>(byte)];
        point = (point & does.keep) | does.set;
        *step = point;
        step += does.draws;
        point = (point & ~does.pen) | (point >> 16 & does.pen);
    }
    *step = point;  // where the pen ends, in its low bytes
    const GridPixels& grid = grid_;
    segments_.clear();
    for (const std::uint32_t* s = gridSteps_.data(); s < step; ++s) {
        const int fromX = static_cast<int>(*s & 0xFF), fromY = static_cast<int>(*s >> 8 & 0xFF);
        const int toX = static_cast<int>(*s >> 16 & 0xFF), toY = static_cast<int>(*s >> 24);
        const Pixel from = grid.at(fromX, fromY), to = grid.at(toX, toY);
        const auto index = static_cast<std::size_t>((toX - fromX + 29) * kStepsDown + (toY - fromY + 31));
        std::int32_t shape = stepShapes_[index];
        if (shape < 0) {
            shape = static_cast<std::int32_t>(shapes.IndexOf(shapes.Of(pen, to.x - from.x, to.y - from.y)));
            FollowShapes(shapes);  // the shapes may have filled their table and been made anew
            stepShapes_[index] = shape;
        }
        segments_.push_back({from, to.x - from.x, to.y - from.y, static_cast<std::uint32_t>(shape)});
    }
    return grid.at(static_cast<int>(*step & 0xFF), static_cast<int>(*step >> 8 & 0xFF));
}

// The box that holds the glyph's pixels within the picture's rows: the
// segments' own where their shapes are at hand, else the cell's, widened by
// as far as any shape reaches beyond its segment's ends.
GlyphRasters::Box GlyphRasters::BoxOf(const SegmentShapes& shapes, bool kept) const {
    Box box{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
    if (kept) {
        for (const Segment& segment : segments_) {
            const SegmentShape& shape = shapes[segment.shape];
            if (shape.left > shape.right) continue;
            box.left = std::min<std::int64_t>(box.left, std::int64_t{segment.from.x} + shape.left);
            box.right = std::max<std::int64_t>(box.right, std::int64_t{segment.from.x} + shape.right);
            box.top = std::min<std::int64_t>(box.top, std::int64_t{segment.from.y} + shape.top);
            box.bottom = std::max<std::int64_t>(box.bottom, std::int64_t{segment.from.y} + shape.top + shape.rows - 1);
        }
    } else if (!segments_.empty()) {
        const auto [leftColumn, rightColumn] = std::minmax(grid_.columns[0], grid_.columns[29]);
        const auto [topRow, bottomRow] = std::minmax(grid_.rows[31], grid_.rows[0]);
        box.left = std::int64_t{leftColumn} - shapes.reach();
        box.right = std::int64_t{rightColumn} + shapes.reach();
        box.top = std::int64_t{topRow} - shapes.reach();
        box.bottom = std::int64_t{bottomRow} + shapes.reach();
    }
    box.top = std::max<std::int64_t>(box.top, 0);
    box.bottom = std::min<std::int64_t>(box.bottom, height_ - 1);
    return box;
}

// Each segment's rows in the bitmap: a wide shape's spans at once, a narrow
// kept one's masks left to SetMasks, counted by their rows in `jobsOfRows`.
void GlyphRasters::SetSpans(const PenShape& pen, SegmentShapes& shapes, bool kept, const Box& box, std::size_t words,
                            JobCounts& jobsOfRows) {
    maskJobs_.clear();
    for (const Segment& segment : segments_) {
        const SegmentShape& shape = kept ? shapes[segment.shape] : shapes.Of(pen, segment.dx, segment.dy);
        const std::int64_t row0 = std::int64_t{segment.from.y} + shape.top;
        const std::int64_t x0 = std::int64_t{segment.from.x} - box.left;
        const std::int64_t first = std::max<std::int64_t>(0, box.top - row0);
        const std::int64_t last = std::min<std::int64_t>(shape.rows - 1, box.bottom - row0);
        if (first > last || shape.left > shape.right) continue;
        std::uint64_t* line = bitmap_.data() + static_cast<std::size_t>(row0 + first - box.top) * words;
        // Where the shapes were made anew on the way, a later one may fill
        // their room again and take the masks along: their rows are set now.
        if (shape.masked && kept) {
            const auto offset = static_cast<std::size_t>(x0 + shape.left);
            const auto count = static_cast<std::uint32_t>(last - first + 1);
            maskJobs_.push_back({line + offset / 64, shapes.MasksOf(shape) + first, count,
                                 static_cast<std::uint32_t>(offset % 64)});
            ++jobsOfRows[std::min(count, kMaskJobBuckets)];
            continue;
        }
        const Span* const spans = shapes.SpansOf(shape);
        for (std::int64_t k = first; k <= last; ++k, line += words) {
            if (spans[k].lo > spans[k].hi) continue;
            const auto a = static_cast<std::size_t>(x0 + spans[k].lo), b = static_cast<std::size_t>(x0 + spans[k].hi);
            const std::size_t wa = a / 64, wb = b / 64;
            const std::uint64_t head = ~std::uint64_t{0} << (a % 64), tail = ~std::uint64_t{0} >> (63 - b % 64);
            if (wa == wb) {
                line[wa] |= head & tail;
                continue;
            }
            line[wa] |= head;
            for (std::size_t w = wa + 1; w < wb; ++w) line[w] = ~std::uint64_t{0};
            line[wb] |= tail;
        }
    }
}

// The masks of the narrow shapes, in order of their rows where there are
// many: loops of one length in a row end where the branch expects.
void GlyphRasters::SetMasks(std::size_t words, JobCounts& jobsOfRows) {
    const std::vector<MaskJob>* jobs = &maskJobs_;
    if (maskJobs_.size() >= kSortedJobs) {
        std::uint32_t at = 0;
        for (std::uint32_t& n : jobsOfRows) at += std::exchange(n, at);
        sortedJobs_.resize(maskJobs_.size());
        for (const MaskJob& job : maskJobs_) sortedJobs_[jobsOfRows[std::min(job.rows, kMaskJobBuckets)]++] = job;
        jobs = &sortedJobs_;
    }
    if (words == 1) {  // small scales: every row in one word
        for (const MaskJob& job : *jobs) {
            for (std::uint32_t k = 0; k < job.rows; ++k) job.line[k] |= job.masks[k] << job.shift;
        }
        return;
    }
    // Both words, whether the mask reaches the second or not: cheaper than a
    // branch that goes either way.
    for (const MaskJob& job : *jobs) {
        std::uint64_t* line = job.line;
        for (std::uint32_t k = 0; k < job.rows; ++k, line += words) {
            line[0] |= job.masks[k] << job.shift;
            line[1] |= job.masks[k] >> 1 >> (63 - job.shift);
        }
    }
}

// The run of bitmap columns [begin, end) on `row`, the bitmap's column 0
// being `left`, into its group by length without a branch on it.
[[gnu::always_inline]] inline void GlyphRasters::TakeRun(GlyphRaster& raster, std::int64_t left, std::int32_t row,
                                                         std::size_t begin, std::size_t end) {
    const std::size_t length = end - begin;
    groupSpans_[SpanGroup(length)].push_back({row, static_cast<std::int32_t>(left + static_cast<std::int64_t>(begin)),
                                              static_cast<std::int32_t>(left + static_cast<std::int64_t>(end) - 1)});
    raster.pixels += length;
}

// The runs of a bitmap whose rows are one word each. The raster and the box
// are worked on in copies, which stay in registers: the stores of the runs
// could reach what a reference names.
void GlyphRasters::TakeRuns(GlyphRaster& into, const Box& box, std::size_t rows) {
    const std::int64_t left = box.left, top = box.top;
    GlyphRaster raster = into;
    std::uint64_t columns = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint64_t bits = bitmap_[r];
        if (bits == 0) continue;
        const auto row = static_cast<std::int32_t>(top + static_cast<std::int64_t>(r));
        raster.top = std::min(raster.top, row);
        raster.bottom = row;
        columns |= bits;
        do {
            // Adding the lowest set bit carries through its run.
            const std::uint64_t past = bits + (bits & (~bits + 1));
            TakeRun(raster, left, row, static_cast<std::size_t>(std::countr_zero(bits)),
                    static_cast<std::size_t>(std::countr_zero(past)));
            bits &= past;
        } while (bits != 0);
    }
    if (columns != 0) {
        raster.left = static_cast<std::int32_t>(left + std::countr_zero(columns));
        raster.right = static_cast<std::int32_t>(left + 63 - std::countl_zero(columns));
    }
    into = raster;
}

// The runs of a bitmap whose rows are `words` words each, as above.
void GlyphRasters::TakeRuns(GlyphRaster& into, const Box& box, std::size_t rows, std::size_t words) {
    const std::int64_t left = box.left, top = box.top;
    GlyphRaster raster = into;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint64_t* const line = bitmap_.data() + r * words;
        const auto row = static_cast<std::int32_t>(top + static_cast<std::int64_t>(r));
        std::size_t w = 0;
        std::uint64_t bits = line[0];
        for (;;) {
            while (bits == 0 && ++w < words) bits = line[w];
            if (bits == 0) break;
            const std::size_t begin = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            std::uint64_t clear = ~bits & (~std::uint64_t{0} << (begin % 64));
            while (clear == 0) clear = ~line[++w];
            const std::size_t end = w * 64 + static_cast<std::size_t>(std::countr_zero(clear));
            bits = line[w] & (~std::uint64_t{0} << (end % 64));
            TakeRun(raster, left, row, begin, end);
            raster.left = std::min(raster.left, static_cast<std::int32_t>(left + static_cast<std::int64_t>(begin)));
            raster.right = std::max(raster.right, static_cast<std::int32_t>(left + static_cast<std::int64_t>(end) - 1));
            raster.top = std::min(raster.top, row);
            raster.bottom = row;
        }
    }
    into = raster;
}

// The raster's spans in spans_ by length, each group in row order, and the
// raster under its stroke data.
std::size_t GlyphRasters::Keep(std::uint64_t hash, std::string_view glyphdata, GlyphRaster raster) {
    raster.tiny = spans_.size();
    raster.small = raster.tiny + groupSpans_[0].size();
    raster.large = raster.small + groupSpans_[1].size();
    raster.end = raster.large + groupSpans_[2].size();
    for (std::vector<RowSpan>& group : groupSpans_) {
        spans_.insert(spans_.end(), group.begin(), group.end());
        group.clear();
    }
    if (2 * (rasters_.size() + 1) > slots_.size()) {
        // Half full at most, so that a look-up seldom tries more than a slot.
        std::vector<Slot> before(2 * slots_.size(), Slot{0, 0, 0, -1});
        std::swap(before, slots_);
        const std::string_view keys(keys_);
        for (const Slot& known : before) {
            if (known.raster >= 0) slots_[SlotOf(known.hash, keys.substr(known.keyAt, known.keySize))] = known;
        }
    }
    slots_[SlotOf(hash, glyphdata)] = Slot{hash, keys_.size(), glyphdata.size(), static_cast<std::int32_t>(rasters_.size())};
    keys_.append(glyphdata);
    rasters_.push_back(raster);
    return rasters_.size() - 1;
}

}  // namespace lokvar::internal
