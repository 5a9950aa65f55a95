// The glyph view: the 30 x 32 grid (15 x 32 for a half-width glyph) with the
// row the window does not show greyed, the strokes with their number in
// writing order and an arrow for their direction. Draws new strokes point
// by point and picks and drags points; every change it makes goes out as
// an edit for the undo stack, never into its strokes directly.
#pragma once

#include "strokeedits.h"

#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QWidget>

#include <optional>

class QPainter;
class QPen;
class QPolygonF;

namespace lokvar::editor {

// The segments of a line, one after another, for drawing it piece by piece.
QList<QLineF> SegmentsOf(const QPolygonF& line);

class GlyphCanvas : public QWidget {
    Q_OBJECT

public:
    enum class Tool { Draw, Select };

    explicit GlyphCanvas(QWidget* parent = nullptr);

    // Shows a glyph; a stroke being drawn is dropped.
    void SetGlyph(int widthclass, Strokes strokes, Selection selection, bool readOnly);
    const Strokes& strokes() const { return strokes_; }
    const Selection& selection() const { return selection_; }
    void SetSelection(Selection selection);
    int widthclass() const { return widthclass_; }
    bool readOnly() const { return readOnly_; }

    void SetTool(Tool tool);
    const GridStroke& pending() const { return pending_; }
    // Enter: the stroke being drawn becomes the glyph's last, if it has two
    // points. Escape drops it.
    void EndStroke();
    void CancelStroke();

    // Where grid point p lies on the widget, and the grid point nearest to
    // a place on it.
    QPointF PixelOf(GridPoint p) const;
    GridPoint GridAt(QPointF pixel) const;

    QSize sizeHint() const override { return {480, 512}; }

signals:
    void edited(const Strokes& after, const Selection& selection, const QString& what, int mergeKey);
    void selectionChanged();
    void pendingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double Unit() const;
    QPointF Origin() const;  // where grid point (0, 0) lies
    std::optional<PointRef> PointAt(QPointF pixel) const;
    std::optional<int> StrokeAt(QPointF pixel) const;
    void Pick(const Selection& picked, bool add);
    // Draws the stroke as a line without fill; where its points lie.
    QPolygonF DrawLine(QPainter& painter, const GridStroke& stroke, const QPen& pen) const;
    // The strokes with the picked points moved from the press to where the
    // drag is now.
    Strokes Dragged() const;

    int widthclass_ = 2;
    Strokes strokes_;
    Selection selection_;
    bool readOnly_ = false;
    Tool tool_ = Tool::Draw;
    GridStroke pending_;

    // A drag of the picked points, or a box that picks.
    enum class Drag { None, Points, Box };
    Drag drag_ = Drag::None;
    QPointF pressAt_;
    QPointF dragAt_;
    Strokes dragged_;  // what the drag would make, shown while it goes on
    Selection clicked_;  // what the press hit
};

}  // namespace lokvar::editor
