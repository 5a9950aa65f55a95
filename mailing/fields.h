// Fields in a page's texts: `{name}`, `{postal}`, `{address1}`, ... (the
// fields of AddressRow, and any the caller adds, such as the sender's),
// with `{{` and `}}` for braces themselves.
#pragma once

#include "error.h"

#include "addresslist.h"
#include "numerals.h"

#include "layout.h"

#include <stdexcept>
#include <string>

namespace lokvar::mailing {

// A text that names a field the card has none of, or an unpaired brace:
// what() names the field and the block.
class FieldError : public Error {
public:
    explicit FieldError(const std::string& what) : Error(ErrorKind::Input, what) {}
};

// `text` with its fields filled in. Throws FieldError.
std::u32string FillText(std::u32string_view text, const Fields& fields);

// The fields of a card: the recipient's as they are and the sender's with
// "sender-" before each name ({sender-name}, {sender-postal1}, ...).
Fields CardFields(const Fields& recipient, const Fields& sender);

// `page` with every block's text filled in. In vertical blocks the
// address fields (address1, address2 and the sender's) take kanji
// numerals by `numerals`; horizontal ones keep their digits. Throws
// FieldError naming the block.
layout::Page FillPage(const layout::Page& page, const Fields& fields, const NumeralStyle& numerals);

}  // namespace lokvar::mailing
