// Shows a canvas's picture 1:1, the window's and the editor's preview; until
// the first render pass there is no picture and it shows the palette's Base,
// which its owner makes the scroll area's white.
#pragma once

#include <QWidget>

namespace lokvar {
class Canvas;
}

class ImageView : public QWidget {
public:
    ImageView(const lokvar::Canvas& canvas, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const lokvar::Canvas& canvas_;
};
