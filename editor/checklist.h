// The check list's rows: every finding of the font, described only when a
// row comes into view, so that a font with a great many findings opens as
// fast as one with few. Direction findings carry a tick box.
#pragma once

#include "glyphchecks.h"

#include <QAbstractListModel>

#include <set>
#include <utility>
#include <vector>

namespace lokvar::editor {

class CheckList : public QAbstractListModel {
    Q_OBJECT

public:
    explicit CheckList(QObject* parent = nullptr);

    // The findings in the order shown, of `font`, which must outlive their use.
    void SetFindings(std::vector<Finding> findings, const FontDocument* font);
    const std::vector<Finding>& findings() const { return findings_; }

    // The ticked direction findings, as (glyph, stroke).
    const std::set<std::pair<Code, int>>& ticked() const { return ticked_; }
    void Untick(Code code);
    void ClearTicks() { ticked_.clear(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Finding> findings_;
    const FontDocument* font_ = nullptr;
    std::set<std::pair<Code, int>> ticked_;
};

}  // namespace lokvar::editor
