/*
 * Paints the canvas's picture unscaled, with the widget's coordinates serving as the picture's,
 * and paints nothing until there is a picture.
 */
#include "imageview.h"

#include "canvas.h"

#include <QPaintEvent>
#include <QPainter>

ImageView::ImageView(const lokvar::Canvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ImageView::paintEvent(QPaintEvent* event) {
    if (!canvas_.hasPicture()) return;
    QPainter painter(this);
    painter.drawImage(event->rect(), canvas_.picture(), event->rect());
}
