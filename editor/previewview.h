// Shows the preview's picture 1:1, as the window shows its own.
#pragma once

#include <QWidget>

namespace lokvar {
class Canvas;
}

namespace lokvar::editor {

class PreviewView : public QWidget {
public:
    explicit PreviewView(const Canvas& canvas, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Canvas& canvas_;
};

}  // namespace lokvar::editor
