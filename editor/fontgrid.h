// The font view: every record of the font as a cell, grouped by page as the
// sheet groups them (a page per high byte: the half-width codes 00xx, then
// each JIS row; sixteen columns, a code in the column of its last hex digit
// and the row of its second-to-last), with the codes typed text can reach
// and the font lacks as empty cells, and the records the lookup never
// reaches last, marked.
#pragma once

#include "fontdocument.h"

#include <QWidget>

namespace lokvar::editor {

struct GridCell {
    bool reachable = true;   // false: a record the lookup never reaches
    Code code = 0;
    std::size_t record = 0;  // for an unreachable cell
    QRect rect;
};

class FontGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCellWidth = 40;
    static constexpr int kCellHeight = 58;
    static constexpr int kHeaderHeight = 24;

    explicit FontGrid(QWidget* parent = nullptr);

    // Lays out the cells of `font`, which must outlive the grid's use of it.
    void SetFont(const FontDocument* font);
    const std::vector<GridCell>& cells() const { return cells_; }

    int current() const { return current_; }
    void SetCurrent(int cell);
    int CellOfCode(Code code) const;  // -1 when no cell has it
    int CellOfRecord(std::size_t record) const;
    int CellAt(QPoint point) const;

    QSize sizeHint() const override;

signals:
    void currentChanged(int cell);
    // The part of the grid that should be scrolled into view.
    void wantsVisible(QRect rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::size_t FirstCellBelow(int y) const;  // the first cell reaching down to `y` or further

    const FontDocument* font_ = nullptr;
    std::vector<GridCell> cells_;
    std::vector<std::pair<QRect, QString>> headers_;
    int height_ = 0;
    int current_ = -1;
};

// The codes typed text can reach: the printable single bytes and every JIS
// code a character is typed as.
std::vector<Code> TypableCodes();

}  // namespace lokvar::editor
