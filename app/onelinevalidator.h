// Keeps a one-line field on one line. Text that arrives with line breaks,
// by a paste, a drop or the program, keeps only what comes before its
// first line break, as one-line edit fields do on paste.
#pragma once

#include <QValidator>

class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    // Never refuses: the text is mended instead.
    State validate(QString& input, int& pos) const override;
};
