#include "fields.h"

#include <QString>

namespace lokvar::mailing {
namespace {

std::string Utf8(std::u32string_view text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

bool IsAddress(std::string_view field) {
    return field == "address1" || field == "address2" || field == "sender-address1" || field == "sender-address2";
}

std::u32string Fill(std::u32string_view text, const Fields& fields, const NumeralStyle* numerals) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = text[i];
        if (c == U'}') {
            if (i + 1 < text.size() && text[i + 1] == U'}') {
                out += U'}';
                i += 2;
                continue;
            }
            throw FieldError("a } without its {: write }} for a brace");
        }
        if (c != U'{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == U'{') {
            out += U'{';
            i += 2;
            continue;
        }
        const std::size_t close = text.find(U'}', i + 1);
        if (close == std::u32string_view::npos) throw FieldError("a { without its }: write {{ for a brace");
        const std::string name = Utf8(text.substr(i + 1, close - i - 1));
        const auto found = fields.find(name);
        if (found == fields.end()) throw FieldError("no field {" + name + "}");
        out += numerals && IsAddress(name) ? KanjiNumerals(found->second, *numerals) : found->second;
        i = close + 1;
    }
    return out;
}

}  // namespace

std::u32string FillText(std::u32string_view text, const Fields& fields) { return Fill(text, fields, nullptr); }

Fields CardFields(const Fields& recipient, const Fields& sender) {
    Fields card = recipient;
    for (const auto& [name, text] : sender) card["sender-" + name] = text;
    return card;
}

layout::Page FillPage(const layout::Page& page, const Fields& fields, const NumeralStyle& numerals) {
    layout::Page filled = page;
    for (std::size_t b = 0; b < filled.blocks.size(); ++b) {
        layout::Block& block = filled.blocks[b];
        const bool vertical = block.style.direction == layout::Direction::Vertical;
        try {
            block.text = Fill(block.text, fields, vertical ? &numerals : nullptr);
        } catch (const FieldError& e) {
            throw FieldError("block " + std::to_string(b + 1) + ": " + e.what());
        }
    }
    return filled;
}

}  // namespace lokvar::mailing
