#include "onelinevalidator.h"

namespace {

qsizetype LineBreak(const QString& text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') return i;
    }
    return -1;
}

}  // namespace

QValidator::State OneLineValidator::validate(QString& input, int& pos) const {
    const qsizetype first = LineBreak(input, 0);
    if (first < 0) return Acceptable;
    // The cursor stands right after what was just inserted, so the part of
    // it from its first line break on lies between that break and the cursor.
    if (first < pos) {
        input.remove(first, pos - first);
        pos = static_cast<int>(first);
    }
    // A text set as a whole has the cursor at its end; anything else still
    // broken ends there.
    if (const qsizetype rest = LineBreak(input, 0); rest >= 0) input.truncate(rest);
    return Acceptable;
}
