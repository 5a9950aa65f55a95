/*
 * Lays out a font as a scrolling sheet of cells, one page per high byte of the code, followed by
 * the records the lookup never reaches. SetFont computes every rectangle once, and painting, hit
 * testing and lookups then search that one sorted list. Painting asks the font again for strokes
 * and edit state, so an edit within an existing cell needs only a repaint, while a changed set of
 * cells needs SetFont again. A click goes through CellAt to SetCurrent, which repaints and signals
 * the choice.
 */
#include "fontgrid.h"

#include "glyphcanvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace lokvar::editor {
namespace {

// One column per value of the code's last hexadecimal digit; SetFont places cells by that digit,
// so another number would break the layout.
constexpr int kColumns = 16;
constexpr int kLabelHeight = 14;
constexpr double kGlyphScale = 1.2;

// Empty for a code without a character and for control characters, so the cell's label then shows
// the code alone.
QString CharacterText(Code code) {
    const std::optional<char32_t> c = CharacterOfCode(code);
    if (!c || *c < 0x20 || *c == 0x7F) return {};
    return QString::fromUcs4(&*c, 1);
}

// Pages 21 to 7E also get their row number, the high byte less 0x20: 0x30 gives "30xx  16 区".
QString PageTitle(std::uint8_t high) {
    if (high == 0) return QStringLiteral("00xx  半角");
    const QString hex = QString::fromLatin1(FormatCode(static_cast<Code>(high << 8))).left(2);
    if (high >= 0x21 && high <= 0x7E) return QStringLiteral("%1xx  %2 区").arg(hex).arg(high - 0x20);
    return hex + QStringLiteral("xx");
}

}  // namespace

// The result is in ascending order. These codes get a cell even when the font has no glyph for
// them, so that an empty one can be picked.
std::vector<Code> TypableCodes() {
    std::vector<Code> codes;
    // Of the single bytes, those that stand for a character one can type:
    // not the control codes, nor the bytes code page 932 maps to private use.
    for (int b = 0x20; b < 0x100; ++b) {
        const std::optional<char32_t> c = CharacterOfCode(static_cast<Code>(b));
        if (!c) continue;
        const QChar::Category category = QChar::category(static_cast<char32_t>(*c));
        if (category != QChar::Other_Control && category != QChar::Other_PrivateUse) codes.push_back(static_cast<Code>(b));
    }
    for (int high = 0x21; high <= 0x7E; ++high) {
        for (int low = 0x21; low <= 0x7E; ++low) {
            const auto code = static_cast<Code>(high << 8 | low);
            if (CharacterOfCode(code)) codes.push_back(code);
        }
    }
    return codes;
}

FontGrid::FontGrid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// Keeps the pointer without owning it, so the font must be non-null and stay alive until the next
// SetFont, because painting reads from it.
void FontGrid::SetFont(const FontDocument* font) {
    font_ = font;
    cells_.clear();
    headers_.clear();
    std::vector<Code> codes = TypableCodes();
    for (const Code code : font->Codes()) codes.push_back(code);
    std::sort(codes.begin(), codes.end());
    // Most fonts share codes with the typable ones; a code listed twice would get two cells at the
    // same place.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    int y = 0;
    const int width = kColumns * kCellWidth;
    std::size_t i = 0;
    while (i < codes.size()) {
        const std::uint8_t high = codes[i] >> 8;
        headers_.push_back({QRect(0, y, width, kHeaderHeight), PageTitle(high)});
        y += kHeaderHeight;
        int lastRow = -1;
        for (; i < codes.size() && codes[i] >> 8 == high; ++i) {
            // The row is the third hexadecimal digit and the column the fourth: 0x2345 sits in row
            // 4, column 5. Rows without a code take no height, since y moves on only when the row
            // changes.
            const int row = codes[i] >> 4 & 0xF;
            if (lastRow >= 0 && row != lastRow) y += kCellHeight;
            lastRow = row;
            cells_.push_back({true, codes[i], 0, QRect((codes[i] & 0xF) * kCellWidth, y, kCellWidth, kCellHeight)});
        }
        // Steps past the page's last row, which the loop leaves open.
        y += kCellHeight;
    }
    int column = 0;
    for (std::size_t r = 0; r < font->records().size(); ++r) {
        if (font->records()[r].reachable) continue;
        if (column == 0) {
            // True only before the first unreachable record, so the title appears once and not at
            // every new row.
            if (cells_.empty() || cells_.back().reachable) {
                headers_.push_back({QRect(0, y, width, kHeaderHeight), QStringLiteral("参照されないレコード")});
                y += kHeaderHeight;
            }
        }
        const StoredRecord& record = font->records()[r];
        // A record whose code does not parse gets code 0 here, just as reachable cells carry
        // record 0. Each field means something only for its own kind of cell, so test reachable
        // before using either.
        cells_.push_back({false, record.code.value_or(0), r, QRect(column * kCellWidth, y, kCellWidth, kCellHeight)});
        if (++column == kColumns) {
            column = 0;
            y += kCellHeight;
        }
    }
    // A full last row has already been counted in the loop; only a partly filled one is added
    // here.
    if (column > 0) y += kCellHeight;
    height_ = y;
    // The old index belongs to the previous cells and could point at another glyph or past the
    // end.
    current_ = -1;
    setMinimumSize(width, height_);
    resize(width, height_);
    updateGeometry();
    update();
}

// Ignores an index outside the cells, such as the -1 of a failed lookup. Choosing the current cell
// again still emits both signals.
void FontGrid::SetCurrent(int cell) {
    if (cell < 0 || cell >= static_cast<int>(cells_.size())) return;
    if (current_ >= 0) update(cells_[current_].rect);
    current_ = cell;
    update(cells_[cell].rect);
    // The page's title too, when the cell is in its first line.
    emit wantsVisible(cells_[cell].rect.adjusted(0, -kHeaderHeight, 0, 0));
    emit currentChanged(cell);
}

// The cells are in order: the reachable ones by code, then the others by
// record, and all of them from top to bottom, so that lookups halve.
int FontGrid::CellOfCode(Code code) const {
    // Unreachable cells compare as not less, which keeps the list partitioned even though their
    // codes are in no order.
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), code, [](const GridCell& c, Code wanted) {
        return c.reachable && c.code < wanted;
    });
    return it == cells_.end() || !it->reachable || it->code != code ? -1 : static_cast<int>(it - cells_.begin());
}

int FontGrid::CellOfRecord(std::size_t record) const {
    // Reachable cells all count as less, so the search lands among the unreachable ones; a
    // reachable record therefore gives -1.
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), record, [](const GridCell& c, std::size_t wanted) {
        return c.reachable || c.record < wanted;
    });
    return it == cells_.end() || it->record != record ? -1 : static_cast<int>(it - cells_.begin());
}

// The first cell whose bottom edge is at or below y, or the number of cells when there is none. It
// relies on bottoms never decreasing along the list.
std::size_t FontGrid::FirstCellBelow(int y) const {
    return static_cast<std::size_t>(
        std::partition_point(cells_.begin(), cells_.end(), [y](const GridCell& c) { return c.rect.bottom() < y; }) -
        cells_.begin());
}

// Looks through one row at most, and gives -1 on a page title or in a gap between cells.
int FontGrid::CellAt(QPoint point) const {
    for (std::size_t i = FirstCellBelow(point.y()); i < cells_.size() && cells_[i].rect.top() <= point.y(); ++i) {
        if (cells_[i].rect.contains(point)) return static_cast<int>(i);
    }
    return -1;
}

QSize FontGrid::sizeHint() const { return {kColumns * kCellWidth, height_}; }

void FontGrid::paintEvent(QPaintEvent* event) {
    if (!font_) return;
    QPainter painter(this);
    const QRect area = event->rect();
    QFont small = font();
    small.setPixelSize(10);
    QFont title = font();
    title.setPixelSize(12);
    title.setBold(true);
    painter.setFont(title);
    // Titles also run from top to bottom, so painting starts at the first one that reaches the
    // exposed area and stops after the last.
    const auto firstHeader = std::partition_point(headers_.begin(), headers_.end(),
                                                  [&](const auto& h) { return h.first.bottom() < area.top(); });
    for (auto h = firstHeader; h != headers_.end() && h->first.top() <= area.bottom(); ++h) {
        const auto& [rect, text] = *h;
        if (!rect.intersects(area)) continue;
        painter.fillRect(rect, QColor(232, 236, 244));
        painter.setPen(Qt::black);
        painter.drawText(rect.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    painter.setFont(small);
    for (std::size_t i = FirstCellBelow(area.top()); i < cells_.size() && cells_[i].rect.top() <= area.bottom(); ++i) {
        const GridCell& cell = cells_[i];
        if (!cell.rect.intersects(area)) continue;
        // A one-pixel outline covers one pixel more than its rectangle each way, so the smaller
        // rectangle keeps the border inside the cell.
        const QRect r = cell.rect.adjusted(0, 0, -1, -1);
        const bool has = !cell.reachable || font_->Has(cell.code);
        QColor back = Qt::white;
        if (!cell.reachable) back = QColor(236, 236, 236);
        else if (!has) back = QColor(250, 246, 232);
        // Comes last so that the current cell's colour wins over the other backgrounds.
        if (static_cast<int>(i) == current_) back = QColor(200, 220, 255);
        painter.fillRect(r, back);
        painter.setPen(QPen(QColor(190, 190, 190), 1, has ? Qt::SolidLine : Qt::DotLine));
        painter.drawRect(r);

        QString label;
        if (cell.reachable) {
            label = QString::fromLatin1(FormatCode(cell.code)) + QLatin1Char(' ') + CharacterText(cell.code);
        } else {
            // The bytes as the file has them, since this code may not parse; Latin-1 has a
            // character for every byte.
            const std::string& text = font_->records()[cell.record].codeText;
            label = QStringLiteral("× ") + QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        }
        painter.setPen(!cell.reachable ? QColor(150, 150, 150) : cell.reachable && font_->Edited(cell.code)
                                                                     ? QColor(0, 110, 0)
                                                                     : QColor(40, 40, 40));
        painter.drawText(QRect(r.left() + 2, r.top() + 1, r.width() - 3, kLabelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         label);
        if (!has) continue;
        const Strokes strokes = cell.reachable ? font_->StrokesOf(cell.code) : font_->StrokesOfRecord(cell.record);
        // An unreachable record may have no valid code to take a width from, so it is laid out
        // with width class 2.
        const int columns = LastColumn(cell.reachable ? WidthClass(cell.code) : 2) + 1;
        // Centres the glyph's grid, not its ink: n columns span n - 1 steps of the scale.
        const double left = r.left() + (r.width() - (columns - 1) * kGlyphScale) / 2;
        const double bottom = r.bottom() - 4;
        painter.setPen(QPen(cell.reachable ? QColor(200, 0, 0) : QColor(120, 120, 120), 1.2, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const GridStroke& stroke : strokes) {
            QPolygonF line;
            // Grid rows count upwards while widget coordinates grow downwards, hence the
            // subtraction from the bottom.
            for (const GridPoint p : stroke) line << QPointF(left + p.x * kGlyphScale, bottom - p.y * kGlyphScale);
            painter.drawLines(SegmentsOf(line));
        }
        // Off again before the next cell, whose border would otherwise be blurred.
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

void FontGrid::mousePressEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0) SetCurrent(cell);
}

}  // namespace lokvar::editor
