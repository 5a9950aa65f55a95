#include "checklist.h"

namespace lokvar::editor {

CheckList::CheckList(QObject* parent) : QAbstractListModel(parent) {}

void CheckList::SetFindings(std::vector<Finding> findings, const FontDocument* font) {
    beginResetModel();
    findings_ = std::move(findings);
    font_ = font;
    endResetModel();
}

void CheckList::Untick(Code code) {
    std::erase_if(ticked_, [code](const auto& key) { return key.first == code; });
}

int CheckList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(findings_.size());
}

QVariant CheckList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Finding& f = findings_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return Describe(f, *font_);
    if (role == Qt::CheckStateRole && f.kind == CheckKind::AgainstDirection) {
        return ticked_.contains({f.code, f.stroke}) ? Qt::Checked : Qt::Unchecked;
    }
    return {};
}

bool CheckList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= rowCount()) return false;
    const Finding& f = findings_[static_cast<std::size_t>(index.row())];
    if (f.kind != CheckKind::AgainstDirection) return false;
    if (value.value<Qt::CheckState>() == Qt::Checked) {
        ticked_.insert({f.code, f.stroke});
    } else {
        ticked_.erase({f.code, f.stroke});
    }
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags CheckList::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid() && index.row() < rowCount() &&
        findings_[static_cast<std::size_t>(index.row())].kind == CheckKind::AgainstDirection) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

}  // namespace lokvar::editor
