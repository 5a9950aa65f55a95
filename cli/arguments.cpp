/*
 * Splits each argument into a name and an attached value and moves one index past whatever Next()
 * or a value reader takes, so a value given as the following argument is not met again as an
 * option.
 */
#include "arguments.h"

#include "files.h"

namespace lokvar::cli {

bool ArgumentReader::Next() {
    if (next_ >= args_.size()) return false;
    arg_ = args_[next_++];
    name_ = arg_;
    attached_.reset();
    if (arg_.starts_with("--")) {
        if (const auto eq = arg_.find('='); eq != std::string_view::npos) {
            name_ = arg_.substr(0, eq);
            attached_ = arg_.substr(eq + 1);
        }
    }
    // Only "--" arguments are split above, so "-o=x" keeps its whole name and is not renamed.
    if (name_ == "-o") name_ = "--output";
    return true;
}

std::string ArgumentReader::Value() {
    if (attached_) return std::string(*attached_);
    if (next_ >= args_.size()) throw UsageError(std::string(name_) + " needs a value");
    return args_[next_++];
}

std::optional<std::string> ArgumentReader::OptionalValue(std::string_view word) {
    if (attached_) return std::string(*attached_);
    // Any other next argument stays unread, for the following Next() to meet.
    if (next_ < args_.size() && args_[next_] == word) return args_[next_++];
    return std::nullopt;
}

void ArgumentReader::NoValue() const {
    if (attached_) throw UsageError(std::string(name_) + " takes no value");
}

void ThrowOutputOverInput(const std::string& output, const std::string& input) {
    throw UsageError("the output " + Shown(output) + " is the same file as the input " + Shown(input));
}

}  // namespace lokvar::cli
