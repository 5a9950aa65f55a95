// A number field with up and down buttons whose value is whatever number
// its text holds. Unlike QSpinBox it does not limit the number while the
// user types: 0, negative numbers and numbers above the maximum are used as
// they stand. It limits the number when the program sets it, on every up or
// down step, and when the focus moves on to another control of the window.
#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

class SpinEdit : public QWidget {
    Q_OBJECT

public:
    SpinEdit(std::int32_t minValue, std::int32_t maxValue, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);  // as typed: not limited

    // The text read as a 32-bit integer by the settings file's rule; any
    // other text, the empty text included, reads as the minimum.
    std::int32_t value() const;
    // Sets the text to `value` limited to the range; no change (and no
    // changed()) when the text already says so.
    void setValue(std::int64_t value);

    QLineEdit* lineEdit() const { return edit_; }

signals:
    // Once for every actual change of the text, whoever makes it.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stepBy(int steps);
    bool acceptsTyped(const QString& typed) const;

    std::int32_t min_;
    std::int32_t max_;
    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
};
