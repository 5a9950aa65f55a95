// Reading a command line the way lokvar-render and lokvar-font both take
// theirs.
#pragma once

#include "error.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lokvar::cli {

// A command line that makes no sense; what() says why, in English.
class UsageError : public Error {
public:
    explicit UsageError(const std::string& message) : Error(ErrorKind::Usage, message) {}
};

// Throws the UsageError of a run whose output `output` is the same file as
// its input `input`, which writing would destroy.
[[noreturn]] void ThrowOutputOverInput(const std::string& output, const std::string& input);

// Walks the arguments one at a time. An option takes its value as
// "--name=value" or as the argument after it, whatever that looks like,
// since a text, a path or a number may itself begin with "-". "-o" is
// "--output".
class ArgumentReader {
public:
    explicit ArgumentReader(std::span<const char* const> args) : args_(args) {}

    // Moves on to the next argument; false when there is none.
    bool Next();

    std::string_view arg() const { return arg_; }    // as given
    std::string_view name() const { return name_; }  // without "=value"
    // An option, rather than an argument that stands for itself ("-" alone
    // means standard output or input).
    bool IsOption() const { return name_.starts_with("-") && name_ != "-"; }

    // The option's value. Throws UsageError when there is none.
    std::string Value();
    // Throws UsageError when a value is attached to the option.
    void NoValue() const;
    // The value of an option whose value may be left out: attached, or the
    // next argument when that is `word`.
    std::optional<std::string> OptionalValue(std::string_view word);

private:
    std::span<const char* const> args_;
    std::size_t next_ = 0;
    std::string_view arg_;
    std::string_view name_;
    std::optional<std::string_view> attached_;
};

}  // namespace lokvar::cli
