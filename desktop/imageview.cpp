#include "imageview.h"

#include "canvas.h"

#include <QPaintEvent>
#include <QPainter>

ImageView::ImageView(const lokvar::Canvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
    // The picture covers the view: nothing under it need be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!canvas_.hasPicture()) {
        painter.fillRect(event->rect(), palette().color(QPalette::Base));
        return;
    }
    painter.drawImage(event->rect(), canvas_.picture(), event->rect());
}
