/*
 * Paints the canvas's picture unscaled, copying just the rectangle due for repainting; the canvas
 * is held by reference and must outlive the widget.
 */
#include "previewview.h"

#include "canvas.h"

#include <QPaintEvent>
#include <QPainter>

namespace lokvar::editor {

PreviewView::PreviewView(const Canvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
    resize(canvas.width(), canvas.height());
}

void PreviewView::paintEvent(QPaintEvent* event) {
    if (!canvas_.hasPicture()) return;
    QPainter painter(this);
    painter.drawImage(event->rect(), canvas_.picture(), event->rect());
}

}  // namespace lokvar::editor
