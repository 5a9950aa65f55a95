// One undo step: a glyph's strokes before and after an edit.
#pragma once

#include "strokeedits.h"

#include <QUndoCommand>

#include <functional>

namespace lokvar::editor {

class GlyphEdit : public QUndoCommand {
public:
    // Puts strokes (and the points to pick after) into the glyph `code`.
    using Apply = std::function<void(Code code, const Strokes& strokes, const Selection& selection)>;

    // Steps with the same nonzero `mergeKey` on the same glyph in a row
    // become one, as moves by the arrow keys do.
    GlyphEdit(const QString& text, Code code, Strokes before, Selection selectionBefore, Strokes after,
              Selection selectionAfter, Apply apply, int mergeKey = 0);

    void undo() override;
    void redo() override;
    int id() const override { return mergeKey_ == 0 ? -1 : mergeKey_; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    Code code_;
    Strokes before_;
    Selection selectionBefore_;
    Strokes after_;
    Selection selectionAfter_;
    Apply apply_;
    int mergeKey_;
};

}  // namespace lokvar::editor
