// The exception type for what the user must hear about: its kind tells a
// program how to report it, and with which exit status it ends, so that a
// main catches this one type. The rooms' own classes (FileError,
// LayoutError, ...) derive from it to carry what more they know.
#pragma once

#include <stdexcept>
#include <string>

namespace lokvar {

enum class ErrorKind {
    Usage,           // a command line that makes no sense
    Run,             // what a run cannot do with what it was given
    File,            // a file that cannot be read or written
    Font,            // a font file that cannot be opened or read
    LayoutSettings,  // settings of a page that make no sense
    LayoutFit,       // a text that does not fit its box or page
    LayoutReach,     // a text drawn beyond what a machine can mean
    PageFile,        // a page file that cannot be read as a page
    SettingsWrite,   // the window's settings that cannot be saved
    Source,          // a mistake in a font's source
    Input,           // a font tool's input that it cannot convert
};

// The kind is held in a plain base rather than a member: an error may be
// made where no descriptor is free (too many open files), when the
// undefined-behaviour sanitizer cannot check an access to a member of an
// object with virtual functions.
struct ErrorKindOf {
    ErrorKind kind;
};

// what() is the whole message, as the user reads it.
class Error : private ErrorKindOf, public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& message) : ErrorKindOf{kind}, std::runtime_error(message) {}

    ErrorKind kind() const { return ErrorKindOf::kind; }
    // What a program ends with when it stops at this error: 2 for a usage
    // error, as command-line tools say "see --help", 1 for the rest.
    int exitStatus() const { return kind() == ErrorKind::Usage ? 2 : 1; }
};

}  // namespace lokvar
