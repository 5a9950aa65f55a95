#include "glyphcanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lokvar::editor {
namespace {

constexpr int kMargin = 18;
constexpr double kHitRadius = 7;

const QColor kStroke(30, 60, 170);
const QColor kPicked(220, 40, 40);
const QColor kPending(0, 150, 60);

double Distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

double SegmentDistance(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    const double t = length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0);
    return Distance(p, a + t * d);
}

void Arrow(QPainter& painter, QPointF from, QPointF to, double size) {
    const double length = Distance(from, to);
    if (length < 1) return;
    const QPointF along = (to - from) / length;
    const QPointF across(-along.y(), along.x());
    QPolygonF head;
    head << to << to - along * size + across * size * 0.5 << to - along * size - across * size * 0.5;
    painter.drawPolygon(head);
}

}  // namespace

GlyphCanvas::GlyphCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(320, 340);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void GlyphCanvas::SetGlyph(int widthclass, Strokes strokes, Selection selection, bool readOnly) {
    widthclass_ = widthclass;
    strokes_ = std::move(strokes);
    std::erase_if(selection, [this](const PointRef& r) {
        return r.first >= static_cast<int>(strokes_.size()) || r.second >= static_cast<int>(strokes_[r.first].size());
    });
    selection_ = std::move(selection);
    readOnly_ = readOnly;
    drag_ = Drag::None;
    if (!pending_.empty()) {
        pending_.clear();
        emit pendingChanged();
    }
    update();
    emit selectionChanged();
}

void GlyphCanvas::SetSelection(Selection selection) {
    selection_ = std::move(selection);
    update();
    emit selectionChanged();
}

void GlyphCanvas::SetTool(Tool tool) {
    if (tool == tool_) return;
    CancelStroke();
    tool_ = tool;
    setCursor(tool == Tool::Draw ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

void GlyphCanvas::EndStroke() {
    if (pending_.size() < 2 || readOnly_) return;
    Strokes after = strokes_;
    after.push_back(pending_);
    pending_.clear();
    emit pendingChanged();
    emit edited(after, PointsOf(after, static_cast<int>(after.size()) - 1), QStringLiteral("画を追加"), 0);
}

void GlyphCanvas::CancelStroke() {
    if (pending_.empty()) return;
    pending_.clear();
    update();
    emit pendingChanged();
}

double GlyphCanvas::Unit() const {
    // The full-width grid's unit for both widths, so that a half-width
    // glyph looks half as wide.
    return std::max(4.0, std::min((width() - 2.0 * kMargin) / 29.0, (height() - 2.0 * kMargin) / 31.0));
}

QPointF GlyphCanvas::Origin() const {
    const double unit = Unit();
    const double gridWidth = LastColumn(widthclass_) * unit;
    return {(width() - gridWidth) / 2, (height() + 31 * unit) / 2};
}

QPointF GlyphCanvas::PixelOf(GridPoint p) const {
    const QPointF o = Origin();
    return {o.x() + p.x * Unit(), o.y() - p.y * Unit()};
}

GridPoint GlyphCanvas::GridAt(QPointF pixel) const {
    const QPointF o = Origin();
    const int x = static_cast<int>(std::lround((pixel.x() - o.x()) / Unit()));
    const int y = static_cast<int>(std::lround((o.y() - pixel.y()) / Unit()));
    return {std::clamp(x, 0, LastColumn(widthclass_)), std::clamp(y, 0, kLastRow)};
}

std::optional<PointRef> GlyphCanvas::PointAt(QPointF pixel) const {
    std::optional<PointRef> best;
    double nearest = kHitRadius;
    // Later strokes lie on top: they win a tie.
    for (int s = 0; s < static_cast<int>(strokes_.size()); ++s) {
        for (int p = 0; p < static_cast<int>(strokes_[s].size()); ++p) {
            const double d = Distance(pixel, PixelOf(strokes_[s][p]));
            if (d <= nearest) {
                nearest = d;
                best = PointRef{s, p};
            }
        }
    }
    return best;
}

std::optional<int> GlyphCanvas::StrokeAt(QPointF pixel) const {
    std::optional<int> best;
    double nearest = kHitRadius;
    for (int s = 0; s < static_cast<int>(strokes_.size()); ++s) {
        for (std::size_t p = 1; p < strokes_[s].size(); ++p) {
            const double d = SegmentDistance(pixel, PixelOf(strokes_[s][p - 1]), PixelOf(strokes_[s][p]));
            if (d <= nearest) {
                nearest = d;
                best = s;
            }
        }
    }
    return best;
}

void GlyphCanvas::Pick(const Selection& picked, bool add) {
    Selection next = add ? selection_ : Selection{};
    next.insert(picked.begin(), picked.end());
    SetSelection(std::move(next));
}

QList<QLineF> SegmentsOf(const QPolygonF& line) {
    QList<QLineF> segments;
    segments.reserve(std::max<qsizetype>(line.size() - 1, 0));
    for (qsizetype i = 1; i < line.size(); ++i) segments.append(QLineF(line[i - 1], line[i]));
    return segments;
}

QPolygonF GlyphCanvas::DrawLine(QPainter& painter, const GridStroke& stroke, const QPen& pen) const {
    QPolygonF line;
    for (const GridPoint p : stroke) line << PixelOf(p);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (pen.style() != Qt::SolidLine) {
        painter.drawPolyline(line);  // the dashes run on across the points
    } else {
        // Segment by segment: a polyline of many points that crosses itself
        // makes one outline the painter fills in time that grows faster than
        // its points; round caps join the segments as round joins would.
        painter.drawLines(SegmentsOf(line));
    }
    return line;
}

Strokes GlyphCanvas::Dragged() const {
    const GridPoint from = GridAt(pressAt_);
    const GridPoint to = GridAt(dragAt_);
    return MovePoints(strokes_, selection_, to.x - from.x, to.y - from.y, widthclass_);
}

void GlyphCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double unit = Unit();
    const int lastX = LastColumn(widthclass_);
    const QPointF bottomLeft = PixelOf({0, 0});
    const QPointF topRight = PixelOf({lastX, kLastRow});

    // Row 0 lies below the window's picture: the window never shows it.
    painter.fillRect(QRectF(QPointF(bottomLeft.x() - unit / 2, bottomLeft.y() - unit / 2),
                            QPointF(topRight.x() + unit / 2, bottomLeft.y() + unit / 2)),
                     QColor(215, 215, 215));
    for (int x = 0; x <= lastX; ++x) {
        const bool major = x % 5 == 0;
        painter.setPen(QPen(major ? QColor(170, 170, 190) : QColor(225, 225, 232), major ? 1.2 : 1));
        painter.drawLine(PixelOf({x, 0}), PixelOf({x, kLastRow}));
    }
    for (int y = 0; y <= kLastRow; ++y) {
        const bool major = y % 5 == 0;
        painter.setPen(QPen(major ? QColor(170, 170, 190) : QColor(225, 225, 232), major ? 1.2 : 1));
        painter.drawLine(PixelOf({0, y}), PixelOf({lastX, y}));
    }
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    painter.setPen(QColor(120, 120, 140));
    for (int x = 0; x <= lastX; x += 5) {
        painter.drawText(QRectF(PixelOf({x, 0}) + QPointF(-10, unit / 2 + 2), QSizeF(20, 12)), Qt::AlignCenter,
                         QString::number(x));
    }
    for (int y = 0; y <= kLastRow; y += 5) {
        painter.drawText(QRectF(PixelOf({0, y}) - QPointF(kMargin + 2, 6), QSizeF(kMargin - 4, 12)),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(y));
    }

    const Strokes& shown = drag_ == Drag::Points ? dragged_ : strokes_;
    const double pen = std::clamp(unit / 4, 2.0, 5.0);
    QFont number = font();
    number.setPixelSize(std::clamp(static_cast<int>(unit * 0.8), 10, 16));
    number.setBold(true);
    std::vector<bool> pickedStrokes(shown.size());
    for (const PointRef& r : selection_) {
        if (r.first >= 0 && r.first < static_cast<int>(shown.size())) pickedStrokes[r.first] = true;
    }
    for (int s = 0; s < static_cast<int>(shown.size()); ++s) {
        const GridStroke& stroke = shown[s];
        const bool picked = pickedStrokes[s];
        const QColor color = readOnly_ ? QColor(120, 120, 120) : picked ? kPicked : kStroke;
        const QPolygonF line = DrawLine(painter, stroke, QPen(color, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The direction: an arrow head at the end of the last segment that moves.
        painter.setBrush(color);
        painter.setPen(QPen(color, 1));
        for (int i = line.size() - 1; i > 0; --i) {
            if (line[i] != line[i - 1]) {
                Arrow(painter, line[i - 1], line[i], std::max(10.0, unit * 0.9));
                break;
            }
        }
        // The number in writing order, in a disc at the start.
        const double r = std::max(8.0, unit * 0.55);
        const QPointF start = line.isEmpty() ? QPointF() : line.first();
        painter.setBrush(Qt::white);
        painter.setPen(QPen(color, 1.5));
        painter.drawEllipse(start, r, r);
        painter.setFont(number);
        painter.drawText(QRectF(start - QPointF(r, r), QSizeF(2 * r, 2 * r)), Qt::AlignCenter, QString::number(s + 1));
        // Points: small squares, filled where picked.
        for (int p = 0; p < static_cast<int>(stroke.size()); ++p) {
            if (p == 0) continue;
            const bool on = selection_.contains({s, p});
            painter.setPen(QPen(color, 1));
            painter.setBrush(on ? color : QColor(Qt::white));
            painter.drawRect(QRectF(line[p] - QPointF(3, 3), QSizeF(6, 6)));
        }
        if (selection_.contains({s, 0})) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(color, 2.5));
            painter.drawEllipse(start, r + 3, r + 3);
        }
    }
    if (!pending_.empty()) {
        const QPolygonF line =
            DrawLine(painter, pending_, QPen(kPending, pen, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(kPending);
        for (const QPointF p : line) painter.drawEllipse(p, 3.5, 3.5);
    }
    if (drag_ == Drag::Box) {
        painter.setPen(QPen(QColor(60, 60, 200), 1, Qt::DashLine));
        painter.setBrush(QColor(60, 60, 200, 30));
        painter.drawRect(QRectF(pressAt_, dragAt_).normalized());
    }
}

void GlyphCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || readOnly_) return;
    const QPointF at = event->position();
    const bool add = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (tool_ == Tool::Draw) {
        const GridPoint p = GridAt(at);
        if (pending_.empty() || pending_.back() != p) {
            pending_.push_back(p);
            update();
            emit pendingChanged();
        }
        return;
    }
    pressAt_ = dragAt_ = at;
    // A press on what is picked drags all that is picked; a click that does
    // not move picks what it hit alone, on release.
    clicked_.clear();
    if (const std::optional<PointRef> point = PointAt(at)) {
        clicked_ = {*point};
        if (!selection_.contains(*point)) Pick(clicked_, add);
        drag_ = Drag::Points;
    } else if (const std::optional<int> stroke = StrokeAt(at)) {
        clicked_ = PointsOf(strokes_, *stroke);
        if (!std::includes(selection_.begin(), selection_.end(), clicked_.begin(), clicked_.end()) || add) {
            Pick(clicked_, add);
        }
        drag_ = Drag::Points;
    } else {
        if (!add) SetSelection({});
        drag_ = Drag::Box;
    }
    dragged_ = strokes_;
}

void GlyphCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (drag_ == Drag::None) return;
    dragAt_ = event->position();
    if (drag_ == Drag::Points) dragged_ = Dragged();
    update();
}

void GlyphCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || drag_ == Drag::None) return;
    const Drag drag = std::exchange(drag_, Drag::None);
    dragAt_ = event->position();
    if (drag == Drag::Points) {
        const Strokes moved = Dragged();
        if (moved != strokes_) {
            emit edited(moved, selection_, QStringLiteral("点を移動"), 0);
        } else if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && selection_ != clicked_) {
            SetSelection(clicked_);
        }
    } else {
        const QRectF box = QRectF(pressAt_, dragAt_).normalized();
        Selection inside;
        for (int s = 0; s < static_cast<int>(strokes_.size()); ++s) {
            for (int p = 0; p < static_cast<int>(strokes_[s].size()); ++p) {
                if (box.contains(PixelOf(strokes_[s][p]))) inside.insert({s, p});
            }
        }
        Pick(inside, event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    }
    update();
}

void GlyphCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (tool_ == Tool::Draw && event->button() == Qt::LeftButton) {
        EndStroke();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void GlyphCanvas::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EndStroke();
            return;
        case Qt::Key_Escape:
            if (!pending_.empty()) {
                CancelStroke();
            } else {
                SetSelection({});
            }
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (selection_.empty() || readOnly_ || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) break;
            const int step = event->modifiers() & Qt::ShiftModifier ? 5 : 1;
            const int dx = event->key() == Qt::Key_Left ? -step : event->key() == Qt::Key_Right ? step : 0;
            const int dy = event->key() == Qt::Key_Down ? -step : event->key() == Qt::Key_Up ? step : 0;
            const Strokes moved = MovePoints(strokes_, selection_, dx, dy, widthclass_);
            // Steps by the keys in a row are one undo step.
            if (moved != strokes_) emit edited(moved, selection_, QStringLiteral("点を移動"), 1);
            return;
        }
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace lokvar::editor
