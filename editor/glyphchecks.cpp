#include "glyphchecks.h"

#include <algorithm>

namespace lokvar::editor {
namespace {

// Clearly horizontal (at most one unit up or down for four across, over the
// whole stroke) and drawn leftwards without falling, or clearly vertical and
// drawn upwards, start to end. A stroke that goes on from its stem into a
// bowl (B, P, R) is neither; a leftwards stroke that falls is a sweep (the
// first stroke of チ or 千), drawn as it should be.
bool AgainstDirection(const GridStroke& stroke) {
    if (stroke.size() < 2) return false;
    int left = stroke.front().x, right = left, bottom = stroke.front().y, top = bottom;
    for (const GridPoint p : stroke) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    const int dx = stroke.back().x - stroke.front().x;
    const int dy = stroke.back().y - stroke.front().y;
    if (4 * (top - bottom) <= right - left) return dx < 0 && dy >= 0;
    // A vertical drawn with a hook still ends below its start.
    return 4 * (right - left) <= top - bottom && dy > 0;
}

}  // namespace

std::vector<Finding> CheckGlyph(Code code, const Strokes& strokes) {
    std::vector<Finding> findings;
    const int maxX = LastColumn(WidthClass(code));
    for (int s = 0; s < static_cast<int>(strokes.size()); ++s) {
        const GridStroke& stroke = strokes[s];
        bool hidden = false, off = false, repeated = false, moves = false;
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            hidden |= stroke[i].y == 0;
            off |= stroke[i].x > maxX;
            if (i > 0) {
                repeated |= stroke[i] == stroke[i - 1];
                moves |= stroke[i] != stroke[0];
            }
        }
        const auto add = [&](CheckKind kind) { findings.push_back({kind, code, s, 0}); };
        if (hidden) add(CheckKind::HiddenRow);
        if (off) add(CheckKind::OffGrid);
        if (!moves) {
            add(CheckKind::ZeroLength);
        } else if (repeated) {
            add(CheckKind::RepeatedPoint);
        }
        if (AgainstDirection(stroke)) add(CheckKind::AgainstDirection);
    }
    return findings;
}

std::vector<Finding> CheckRecords(const FontDocument& font) {
    std::vector<Finding> findings;
    for (std::size_t r = 0; r < font.records().size(); ++r) {
        const StoredRecord& record = font.records()[r];
        if (record.reachable) continue;
        findings.push_back({record.code ? CheckKind::DuplicateCode : CheckKind::BadCode, record.code.value_or(0), -1, r});
    }
    return findings;
}

QString Describe(const Finding& finding, const FontDocument& font) {
    const auto glyph = [&] {
        QString name = QString::fromLatin1(FormatCode(finding.code));
        if (const std::optional<char32_t> c = CharacterOfCode(finding.code); c && *c > 0x20) {
            name += QLatin1Char(' ') + QString::fromUcs4(&*c, 1);
        }
        return name + QStringLiteral(" %1画目: ").arg(finding.stroke + 1);
    };
    switch (finding.kind) {
        case CheckKind::HiddenRow:
            return glyph() + QStringLiteral("表示されない行 (0) にかかる画");
        case CheckKind::OffGrid:
            return glyph() + QStringLiteral("半角の幅をはみ出す画");
        case CheckKind::ZeroLength:
            return glyph() + QStringLiteral("長さ 0 の画");
        case CheckKind::RepeatedPoint:
            return glyph() + QStringLiteral("同じ点が続く画");
        case CheckKind::AgainstDirection: {
            const GridStroke& stroke = font.StrokesOf(finding.code).at(finding.stroke);
            return glyph() + (stroke.back().x < stroke.front().x ? QStringLiteral("右から左への横画")
                                                                  : QStringLiteral("下から上への縦画"));
        }
        case CheckKind::DuplicateCode:
        case CheckKind::BadCode: {
            const StoredRecord& record = font.records()[finding.record];
            const QString where = QStringLiteral("%1 行目 「%2」: ")
                                      .arg(record.line + 1)
                                      .arg(QString::fromLatin1(record.codeText.data(),
                                                               static_cast<qsizetype>(record.codeText.size())));
            return where + (finding.kind == CheckKind::DuplicateCode ? QStringLiteral("重複したコード (参照されません)")
                                                                     : QStringLiteral("不正なコード (参照されません)"));
        }
    }
    return {};
}

}  // namespace lokvar::editor
