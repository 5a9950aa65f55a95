// Drawing a line of text with a stroke font: the whole rendering API.
//
// A text becomes a list of character codes; each code's record is looked up
// in a plain-text stroke font file; the record's stroke data is interpreted
// as pen moves and lines on a 30 x 32 grid and drawn in red onto a white
// 6000 x 400 image, one cell after another.
#pragma once

#include "cp932.h"

#include <QImage>
#include <QRgb>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lokvar {

// ---------------------------------------------------------------------------
// Character codes

// A character code: the byte value of a single-byte character, or the JIS
// X 0208 code of a double-byte one (0 when the conversion has none). Font
// files spell it as four upper-case hexadecimal digits.
using Code = std::uint16_t;

std::string FormatCode(Code code);  // "0041"

// Codes below 0x100 ("00xx") draw in a half-width cell.
inline int WidthClass(Code code) { return code < 0x100 ? 1 : 2; }

// The cells of a line: the first one's left edge lies on pixel column
// kFirstCellX; a cell spans grid columns 0 to LastColumn and grid rows 0 to
// kLastRow, and the next one starts CellAdvance pixels further on (before
// the 32-bit wrap).
inline constexpr std::int32_t kFirstCellX = 10;
inline constexpr int kLastRow = 31;
inline constexpr int LastColumn(int widthclass) { return widthclass == 2 ? 29 : 14; }
inline constexpr std::int64_t CellAdvance(int widthclass, std::int32_t scx) {
    return widthclass == 2 ? 30 * std::int64_t{scx} + 10 : 15 * std::int64_t{scx} + 5;
}

// The 32-bit wrap-around of the window's arithmetic, without undefined
// behaviour: widened first and narrowed through uint32.
inline std::int32_t Wrap32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// One code per character of `text` (code page 932 bytes), in text order.
std::vector<Code> MakeCodeList(std::string_view text, const LeadByteSet& leads);

// ---------------------------------------------------------------------------
// Stroke font files

// A font file that cannot be opened or read. The message (UTF-8) is the one
// the user sees: "ファイルが見つかりません" for a missing file, "不正なファイル名です"
// for a missing folder, "オープンしたファイルが多すぎます", "ファイルへのアクセスが拒否されました"
// for no access or a folder, "通常のファイルではありません" for a pipe or a device
// where only regular files are read, "ファイルが大きすぎます (256 MB まで)" for a read
// past the size limit, "I/O エラー (n)" with the system's error number for
// anything else.
class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a font file is opened and read. The window takes regular files only,
// so that nothing it is given (a named pipe, /dev/zero) can stall it; a
// command-line tool reads whatever the path names, as `--font <(...)` asks,
// waiting for a pipe's data, and gives up at a size no font comes near.
struct FontReadOptions {
    // Anything but a regular file is refused before a byte is read.
    bool regularFileOnly = true;
    // A lookup that needs a byte beyond the first `sizeLimit` fails.
    std::uint64_t sizeLimit = UINT64_MAX;
    // How many bytes one read asks for; 0 leaves it to the reader. Small
    // values let a test put the end of a read anywhere in a line.
    std::size_t readSize = 0;
};

inline constexpr std::uint64_t kFontSizeLimit = std::uint64_t{256} << 20;
inline constexpr FontReadOptions kWindowFontRead{};
inline constexpr FontReadOptions kStreamFontRead{false, kFontSizeLimit, 0};

// Where to find a glyph's stroke data during a render pass.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // Stroke data of the first record with `code`; empty when there is none.
    // Throws FontError.
    virtual std::string_view Find(Code code) = 0;
};

// Opens the font file at `path` (bytes as the file system takes them),
// scans it for the first record with `code` and closes it again.
std::string LoadGlyph(const std::string& path, Code code, const FontReadOptions& options = kWindowFontRead);

// LoadGlyph for every character: the file is read anew for each one.
class RescanGlyphSource : public GlyphSource {
public:
    explicit RescanGlyphSource(std::string path, const FontReadOptions& options = kWindowFontRead)
        : path_(std::move(path)), options_(options) {}
    std::string_view Find(Code code) override;

private:
    std::string path_;
    FontReadOptions options_;
    std::string last_;
};

// The lookups of one pass from a single forward read of the font file.
// Gives exactly what LoadGlyph would for each code of `codes`, including
// the character at which an error surfaces: the file is opened at the first
// lookup, read only as far as the lookups need, and closed when the object
// goes away. Find() takes only codes that were announced, and answers again
// for a code it has answered before without reading further.
class FontPassReader : public GlyphSource {
public:
    FontPassReader(std::string path, std::span<const Code> codes, const FontReadOptions& options = kWindowFontRead);
    ~FontPassReader() override;
    FontPassReader(const FontPassReader&) = delete;
    FontPassReader& operator=(const FontPassReader&) = delete;

    std::string_view Find(Code code) override;

private:
    friend std::string LoadGlyph(const std::string& path, Code code, const FontReadOptions& options);
    friend std::vector<struct FontRecord> ReadFontRecords(const std::string& path, const FontReadOptions& options);
    struct Scanner;
    struct Slot {
        Code code;
        bool found = false;
        std::size_t offset = 0;  // of its stroke data in found_
        std::size_t size = 0;
    };
    Slot* SlotFor(Code code);
    std::string_view DataOf(const Slot& slot) const { return std::string_view(found_).substr(slot.offset, slot.size); }
    void ScanFor(Slot& wanted);

    std::string path_;
    FontReadOptions options_;
    std::vector<Slot> slots_;            // one per distinct code, sorted by code
    // The stroke data of the records found, one after another: a pass finds
    // a hundred or so, and one string is one allocation.
    std::string found_;
    std::vector<std::uint64_t> wanted_;  // a bit per code: the test per line must be cheap
    std::vector<std::uint32_t> ranks_;   // per word of wanted_, the codes in the words before: slot indexes
    std::vector<std::uint64_t> pending_;  // the bits of wanted_ not found yet
    std::vector<std::uint64_t> spellings_;  // what the codes of wanted_ look like in the file
    std::size_t missing_;
    std::unique_ptr<Scanner> scanner_;
    bool ended_ = false;
    std::optional<FontError> failed_;  // a reader that failed keeps failing the same way
};

// A record as the lookup sees it: the bytes in the code's place (fewer than
// four on a short line; only upper-case hexadecimal ones can ever match)
// and the stroke data.
struct FontRecord {
    std::string code;
    std::string strokes;
};

// The code that a record's code bytes spell as the lookup matches them:
// exactly four upper-case hexadecimal digits, or none.
std::optional<Code> ParseCode(std::string_view code);

// Every record of the font file in file order, up to where the lookup
// stops (the first empty line or ^Z); comment lines left out. Throws
// FontError.
std::vector<FontRecord> ReadFontRecords(const std::string& path, const FontReadOptions& options = kWindowFontRead);

// The whole content of the file at `path` (bytes as the file system takes
// them), which may be a pipe. Throws std::system_error with the system's
// error number: EISDIR for a folder, EFBIG when it holds more than `limit`
// bytes.
std::string ReadFileBytes(const std::string& path, std::uint64_t limit);

// The records ReadFontRecords finds in a file that holds `bytes`, for a
// font that is already in memory (read once from a pipe, say).
std::vector<FontRecord> FontRecordsIn(std::string_view bytes);

// ---------------------------------------------------------------------------
// Glyph strokes

// Interprets stroke data on the glyph grid (x 0-29 left to right, y 0-31
// bottom to top), starting at (0, 0). Each byte is one command; bytes
// without a meaning are skipped.
template <class MoveTo, class LineTo>
void InterpretStrokes(std::string_view data, MoveTo&& moveTo, LineTo&& lineTo) {
    int x = 0;
    int y = 0;
    for (const char ch : data) {
        const int b = static_cast<unsigned char>(ch);
        if (b >= 0x21 && b <= 0x26) {
            x = b - 0x21;
            moveTo(x, y);
        } else if (b >= 0x28 && b <= 0x3F) {  // 0x27 is skipped: "(" is x = 6
            x = b - 0x22;
            moveTo(x, y);
        } else if (b >= 0x40 && b <= 0x5B) {
            x = b - 0x40;
            lineTo(x, y);
        } else if (b == 0x5E || b == 0x5F) {  // 0x5C and 0x5D are skipped
            x = b - 0x42;
            lineTo(x, y);
        } else if (b >= 0x60 && b <= 0x7D) {
            x = b - 0x60;
        } else if (b == 0x7E) {  // 0xA0 is skipped: "~" stands for y = 0
            y = 0;
            moveTo(x, y);
        } else if (b >= 0xA1 && b <= 0xBF) {
            y = b - 0xA0;
            moveTo(x, y);
        } else if (b >= 0xC0 && b <= 0xDF) {
            y = b - 0xC0;
            lineTo(x, y);
        }
    }
}

// A point of the glyph grid.
struct GridPoint {
    int x = 0;
    int y = 0;
    bool operator==(const GridPoint&) const = default;
};

// One pen-down polyline on the glyph grid.
using GridStroke = std::vector<GridPoint>;

// The shortest stroke data that InterpretStrokes turns back into exactly
// these polylines: every polyline starts with a move (even to where the pen
// already is, so that two strokes never fuse into one), then one line per
// point. A step along an axis takes one byte, any other step two. Throws
// std::invalid_argument for a polyline of fewer than two points, for two
// equal points in a row, or for a point off the grid (x 0-29, or 0-14 when
// `widthclass` is 1; y 0-31).
std::string EncodeStrokes(std::span<const GridStroke> strokes, int widthclass);

// The polylines stroke data draws, as the window draws them: a move starts
// a polyline, each line extends it, a move without lines draws nothing.
// EncodeStrokes turns them back into stroke data.
std::vector<GridStroke> PolylinesOf(std::string_view strokes);

// ---------------------------------------------------------------------------
// Canvas

struct Pixel {
    std::int32_t x;
    std::int32_t y;
    bool operator==(const Pixel&) const = default;
};

struct GlyphPen;

// Where the pen's moves and lines go, in pixels: the canvas, or a recorder
// of vector strokes.
class PenTarget {
public:
    virtual ~PenTarget() = default;
    // A glyph starts; its first call is a move to its cell's origin.
    virtual void BeginGlyph(std::size_t /*index*/, Code /*code*/) {}
    virtual void MoveTo(Pixel to) = 0;
    virtual void LineTo(Pixel to) = 0;
    // Whether lines between columns `left` and `right` can leave a mark;
    // a glyph that cannot is skipped.
    virtual bool Reaches(std::int64_t /*left*/, std::int64_t /*right*/) const { return true; }
};

// The image the text is drawn on, with a pen that keeps its width and
// position between passes. Lines are not anti-aliased. A pen of width 0 or
// 1 draws a one-pixel line with its start pixel and without its end pixel;
// a wider pen fills every pixel whose centre lies within half the width of
// the segment (round ends and joins). Any 32-bit coordinates and widths are
// safe; what falls outside the image is clipped.
class Canvas final : public PenTarget {
public:
    static constexpr int kWidth = 6000;
    static constexpr int kHeight = 400;

    explicit Canvas(int width = kWidth, int height = kHeight) : width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }

    // No picture until the first Clear().
    bool hasPicture() const { return !image_.isNull(); }
    const QImage& picture() const { return image_; }

    // Creates the picture on first use; throws std::runtime_error when it
    // cannot be had.
    void Clear(QRgb color);

    void SetPenColor(QRgb color);
    void SetPenWidth(std::int32_t width);  // a negative width is ignored
    std::int32_t penWidth() const { return penWidth_; }

    void MoveTo(Pixel to) override { pen_ = to; }
    void LineTo(Pixel to) override;
    // The moves and lines of a glyph's stroke data in the cell `cell`, as
    // InterpretStrokes with GlyphMoveTo and GlyphLineTo would make them, in
    // one go: what a lone LineTo checks first is checked once.
    void DrawStrokes(std::string_view glyphdata, const GlyphPen& cell);

    bool Reaches(std::int64_t left, std::int64_t right) const override {
        const std::int64_t reach = penWidth_ / 2 + 1;
        return right + reach >= 0 && left - reach < width_;
    }
    Pixel penPosition() const { return pen_; }

private:
    // Whether there is a picture, and one that no copy shares any more.
    bool Writable();

    void Line(Pixel from, Pixel to);
    void ThinLine(Pixel from, Pixel to);
    void WideLine(Pixel from, Pixel to);
    void AxisLine(Pixel from, Pixel to);
    struct SegmentShape;
    void ShapedLine(Pixel from, const SegmentShape& shape);
    void SlantedLine(Pixel from, Pixel to);
    // Fills pixels left to right of `row`, clipped to the image.
    void Paint(int row, std::int64_t left, std::int64_t right) {
        left = std::max<std::int64_t>(left, 0);
        right = std::min<std::int64_t>(right, width_ - 1);
        if (left > right) return;
        Touch(row, row);
        if (right - left >= kShortSpan) {
            PaintLong(row, left, right);
            return;
        }
        FillShort(reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(row) * bytesPerLine_) + left,
                  static_cast<int>(right - left + 1));
    }
    // 1 to kShortSpan pixels from `p` on, four at a time where there are four.
    void FillShort(QRgb* p, int n) const {
        if (n < 4) {
            p[0] = penColor_;
            if (n > 1) p[1] = penColor_;
            if (n > 2) p[2] = penColor_;
            return;
        }
        const QRgb four[4] = {penColor_, penColor_, penColor_, penColor_};
        QRgb* const last = p + n - 4;  // the last store may overlap the one before
        for (; p < last; p += 4) std::memcpy(p, four, sizeof four);
        std::memcpy(last, four, sizeof four);
    }
    void PaintLong(int row, std::int64_t left, std::int64_t right);
    void ForgetPainted();
    // Rows `top` to `bottom`, both inside the image, are about to be painted.
    void Touch(int top, int bottom) {
        dirtyTop_ = std::min(dirtyTop_, top);
        dirtyEnd_ = std::max(dirtyEnd_, bottom + 1);
    }

    struct Span {
        int lo;
        int hi;
    };
    // Pixel offsets the pen covers around a point, row by row.
    struct PenShape {
        std::int32_t width = -1;
        int firstRow = 0;       // offset of end[0] from the point's row
        std::vector<Span> end;  // the round end
        Span band{0, 0};        // across a vertical segment
        bool evenWidth = false;
    };
    static constexpr std::int32_t kMaxTabledWidth = 1024;
    static constexpr std::int64_t kShortSpan = 64;
    const PenShape& Shape() {
        if (shape_.width != penWidth_) MakeShape();
        return shape_;
    }
    void MakeShape();
    template <class Take>
    void AxisRows(Pixel from, Pixel to, std::int64_t rowLo, std::int64_t rowHi, Take&& take);
    template <class Emit>
    void SlantedRows(Pixel from, Pixel to, const PenShape* shape, std::int64_t top, std::int64_t bottom, double xLo,
                     double xHi, Emit&& take) const;

    // The row spans of a segment depend on its extent and the pen alone:
    // glyphs repeat the same few extents at a given scale, so each is worked
    // out once and then only moved into place.
    struct SegmentShape {
        std::int32_t dx;
        std::int32_t dy;
        std::int32_t top;   // first row, relative to the segment's start
        std::int32_t rows;
        std::size_t first;  // index of its first span in shapeSpans_
        std::int32_t left;  // the leftmost and rightmost column of all spans
        std::int32_t right;
    };
    static constexpr std::int64_t kMaxShapedExtent = 2047;
    static constexpr std::size_t kMinShapeSlots = 256;  // a power of two; doubled as it fills
    static constexpr std::size_t kMaxShapes = 4096;
    static constexpr std::size_t kMaxShapeSpans = std::size_t{1} << 19;
    std::size_t ShapeSlot(std::int32_t dx, std::int32_t dy) const;
    const SegmentShape& ShapeOf(std::int32_t dx, std::int32_t dy);
    const SegmentShape& AddShape(std::int32_t dx, std::int32_t dy);
    void ForgetShapes();

    int width_;
    int height_;
    QImage image_;
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    QRgb penColor_ = qRgb(0, 0, 0);
    std::int32_t penWidth_ = 1;
    Pixel pen_{0, 0};
    // Per row, pixels [0, paintedLeft_) and [paintedRight_, width) are known
    // to hold the pen colour; reset by Clear() and by a change of colour.
    std::vector<int> paintedLeft_;
    std::vector<int> paintedRight_;
    int fullRows_ = 0;
    // Only rows [dirtyTop_, dirtyEnd_) may differ from `clearColor_`, the
    // colour of the last Clear(). The next Clear() in that colour fills just
    // those: from one pass to the next, most of the picture stays background.
    int dirtyTop_ = 0;
    int dirtyEnd_ = 0;
    QRgb clearColor_ = 0;
    PenShape shape_;
    // What a glyph's strokes paint depends on its stroke data, the scales and
    // the pen alone, and moves along with the cell: each glyph is worked out
    // once into row spans, overlaps merged, and then only copied into place.
    // Kept for as long as the scales and the pen stay the same.
    // Its spans are grouped by length, so that each group is painted with
    // the same stores and no branch on the length.
    struct GlyphRaster {
        std::size_t tiny;   // spans of 1 to 3 pixels from here in rasterSpans_,
        std::size_t small;  // 4 to 16 pixels from here,
        std::size_t large;  // longer ones from here,
        std::size_t end;    // up to here
        std::int32_t left;  // the leftmost and rightmost column, from the cell's left edge
        std::int32_t right;
        std::int32_t top;  // the first and last row painted; top > bottom when none is
        std::int32_t bottom;
        Pixel penEnd;       // where the strokes leave the pen, x from the cell's left edge
    };
    struct RowSpan {
        std::int32_t row;
        std::int32_t lo;
        std::int32_t hi;
    };
    struct BytesHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    };
    static constexpr std::int64_t kMaxRasterScale = 64;  // 31 * 64 <= kMaxShapedExtent
    static constexpr std::size_t kMaxRasters = 1 << 14;
    static constexpr std::size_t kMaxRasterSpans = std::size_t{1} << 20;
    bool RasterFits(const GlyphPen& cell) const;
    std::size_t RasterOf(std::string_view glyphdata, const GlyphPen& cell);  // index into rasters_
    void ForgetRasters(const GlyphPen& cell);
    void PaintRaster(const GlyphRaster& raster, std::int32_t basex);


    std::int32_t shapesWidth_ = -1;  // the pen width the segment shapes are for
    std::vector<std::int32_t> shapeSlots_;  // open addressing by extent: index into shapes_, or -1
    std::vector<SegmentShape> shapes_;
    std::vector<Span> shapeSpans_;
    std::int32_t rasterScx_ = 0;  // the scales and pen width the rasters are for
    std::int32_t rasterScy_ = 0;
    std::int32_t rasterWidth_ = -1;
    std::unordered_map<std::string, std::size_t, BytesHash, std::equal_to<>> rasterIndex_;  // stroke data -> rasters_
    std::vector<GlyphRaster> rasters_;
    std::vector<RowSpan> rasterSpans_;
    std::vector<RowSpan> rowSpans_;  // a glyph's spans while its raster is made
    std::vector<RowSpan> merged_;
    std::vector<std::uint32_t> rowCounts_;
};

// ---------------------------------------------------------------------------
// Render pass

inline constexpr QRgb kBackground = qRgb(255, 255, 255);
inline constexpr QRgb kStrokeColor = qRgb(255, 0, 0);

// Maps glyph-grid coordinates to pixels for the cell whose left edge is
// `basex`; grid row 0 lies on pixel row `height`, just below an image that
// tall. All arithmetic is 32-bit and wraps.
struct GlyphPen {
    PenTarget& target;
    std::int32_t height;
    std::int32_t basex;
    std::int32_t scx;
    std::int32_t scy;
};

// Where grid point (x, y) lies in pixels.
inline Pixel GlyphPixel(const GlyphPen& pen, int x, int y) {
    // y grows upward: grid row 0 lies on the pixel row just below the image.
    return {Wrap32(std::int64_t{pen.basex} + std::int64_t{x} * pen.scx),
            Wrap32(std::int64_t{pen.height} - std::int64_t{y} * pen.scy)};
}

void GlyphMoveTo(GlyphPen& pen, int x, int y);
void GlyphLineTo(GlyphPen& pen, int x, int y);

// Draws one glyph at pen.basex and moves basex on by the cell width.
void DrawGlyph(GlyphPen& pen, std::string_view glyphdata, int widthclass);

// The moves and lines of every code's glyph, cell after cell from column 10,
// on an image `height` pixels tall. A FontError from `glyphs` ends it at that
// character.
void TraceGlyphs(PenTarget& target, std::int32_t height, std::span<const Code> codes, GlyphSource& glyphs,
                 std::int32_t scx, std::int32_t scy);

// Looks up every code's glyph, then redraws the whole picture: white, then
// the glyphs in red with the given scales and pen width. A FontError from
// `glyphs` ends the lookups at that character; the picture then shows the
// glyphs before it, and the error is passed on.
void RenderPass(Canvas& canvas, std::span<const Code> codes, GlyphSource& glyphs, std::int32_t scx,
                std::int32_t scy, std::int32_t pensize);

// The whole pass from a text: codes from its code page 932 bytes, glyphs
// from one read of the font file at `fontPath`. Returns the codes.
std::vector<Code> DrawText(Canvas& canvas, std::string_view cp932Text, const std::string& fontPath,
                           std::int32_t scx, std::int32_t scy, std::int32_t pensize,
                           const LeadByteSet& leads = LeadByteSet::Cp932(),
                           const FontReadOptions& options = kWindowFontRead);

}  // namespace lokvar
