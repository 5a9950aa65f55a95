/*
 * Joins a line edit and two arrow buttons into a number field that stores no number, only the line
 * edit's text. value() parses that text anew on each call, and setValue() writes a limited number
 * back into it; the buttons and the arrow keys both go through stepBy(), which uses the two.
 * changed() is the line edit's own signal passed on, so directly connected listeners run before
 * setText() or setValue() returns.
 */
#include "spinedit.h"

#include "cp932.h"
#include "settings.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <algorithm>

SpinEdit::SpinEdit(std::int32_t minValue, std::int32_t maxValue, QWidget* parent)
    : QWidget(parent), min_(minValue), max_(maxValue), edit_(new QLineEdit(this)),
      up_(new QToolButton(this)), down_(new QToolButton(this)) {
    // Giving this widget the focus, by setFocus() or by Tab, puts the cursor in the line edit.
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, &SpinEdit::changed);
    for (QToolButton* button : {up_, down_}) {
        button->setFocusPolicy(Qt::NoFocus);  // a click steps without taking the focus
        button->setAutoRepeat(true);
        button->setIconSize(QSize(7, 7));
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

QString SpinEdit::text() const { return edit_->text(); }

void SpinEdit::setText(const QString& text) { edit_->setText(text); }

std::int32_t SpinEdit::value() const { return lokvar::ReadProfileInt(lokvar::EncodeCp932(edit_->text()), min_); }

void SpinEdit::setValue(std::int64_t value) {
    edit_->setText(QString::number(std::clamp<std::int64_t>(value, min_, max_)));
}

// The sum is made in 64 bits, so a step up from 2147483647 cannot overflow. With a range of 1 to
// 100, a step either way from 500 gives 100.
void SpinEdit::stepBy(int steps) { setValue(std::int64_t{value()} + steps); }

bool SpinEdit::acceptsTyped(const QString& typed) const {
    const QString decimal = QLocale::system().decimalPoint();
    for (const QChar c : typed) {
        if (c.unicode() < 0x20) continue;  // control keys
        // isDigit() also accepts digits of other scripts, full-width ones for instance; the test
        // against 0x80 keeps them out.
        if (!(c.isDigit() && c.unicode() < 0x80) && c != QLatin1Char('+') && c != QLatin1Char('-') &&
            !decimal.contains(c)) {
            return false;
        }
    }
    return true;
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            stepBy(key->key() == Qt::Key_Up ? 1 : -1);
            // Returning true ends the key press here, so the line edit never sees it.
            return true;
        }
        // Only what is typed is filtered; pasting goes through untouched.
        if (!key->text().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            !acceptsTyped(key->text())) {
            return true;
        }
    } else if (watched == edit_ && event->type() == QEvent::FocusOut) {
        // Leaving for another control of this window limits a number outside
        // the range; switching to another program or a popup does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason) {
            // Text that is no number reads as the minimum, which is in range, so it stays as it
            // is; 500 in a field up to 100 becomes 100.
            const std::int32_t v = value();
            if (v < min_ || v > max_) setValue(v);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SpinEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int buttonWidth = 16;
    const int half = height() / 2;
    edit_->setGeometry(0, 0, width() - buttonWidth, height());
    up_->setGeometry(width() - buttonWidth, 0, buttonWidth, half);
    // The lower button takes the odd pixel: a height of 21 gives 10 and 11.
    down_->setGeometry(width() - buttonWidth, half, buttonWidth, height() - half);
}
