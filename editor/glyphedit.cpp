#include "glyphedit.h"

namespace lokvar::editor {

GlyphEdit::GlyphEdit(const QString& text, Code code, Strokes before, Selection selectionBefore, Strokes after,
                     Selection selectionAfter, Apply apply, int mergeKey)
    : QUndoCommand(text),
      code_(code),
      before_(std::move(before)),
      selectionBefore_(std::move(selectionBefore)),
      after_(std::move(after)),
      selectionAfter_(std::move(selectionAfter)),
      apply_(std::move(apply)),
      mergeKey_(mergeKey) {}

void GlyphEdit::undo() { apply_(code_, before_, selectionBefore_); }

void GlyphEdit::redo() { apply_(code_, after_, selectionAfter_); }

bool GlyphEdit::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const GlyphEdit*>(other);
    if (next->code_ != code_) return false;
    after_ = next->after_;
    selectionAfter_ = next->selectionAfter_;
    return true;
}

}  // namespace lokvar::editor
