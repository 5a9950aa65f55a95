// Files named by bytes, as the system takes them, for every program: whole
// files read, outputs written whole or not at all, and messages in English
// that name the file and the system's reason.
#pragma once

#include "error.h"

#include <QIODevice>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lokvar {

// what() is the whole message: "cannot read 'name': reason" or "cannot
// write 'name': reason" ("standard input", "standard output" for "-").
// code() is the system's error number, EFBIG past a size limit, 0 where the
// reason is the layer's own.
class FileError : public Error {
public:
    FileError(const std::string& message, int code) : Error(ErrorKind::File, message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// `name` fit for a message: control characters and bytes that are not
// UTF-8 become \xNN. Shown() puts it in single quotes.
std::string Escaped(std::string_view name);
std::string Shown(std::string_view name);

// The system's description of `err`, in English whatever the locale.
std::string SystemReason(int err);

enum class ReadFrom {
    Anything,     // a regular file, a pipe or FIFO read to its end, or standard input as "-"
    RegularFile,  // anything else is refused at once ("not a regular file"), never waited for
};

// The whole content of `path`. Throws FileError: "Is a directory" for a
// folder, "larger than N MB" past `limit` bytes.
std::string ReadWholeFile(const std::string& path, std::uint64_t limit, ReadFrom from = ReadFrom::Anything);

// Whether writing `output` ("-": standard output) would write over
// `input` ("-": standard input): the same file, through links or another
// spelling of its path. A character device, such as a terminal, is never
// the same file, since reading it loses nothing written to it.
bool SameFile(const std::string& output, const std::string& input);

// An output made whole before it takes the place of what was there.
// "-" is standard output, and an existing file that is not a regular file
// (a device, a FIFO) is written into directly; either gets the whole output
// at Commit() and nothing before. A symbolic link is followed: the file it
// names is replaced and the link stays. A regular file is written unnamed
// where the file system allows (else as ".<name>.tmp" beside it) and put in
// its place by Commit(); a run killed at any moment leaves the old file or
// the whole new one and at most that one temporary name, which the next
// write removes. A replaced file keeps its permissions; one the user may
// not write to is not replaced. Throws FileError.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();  // without Commit(), nothing is written or left
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    QIODevice& device();
    // `made` is false when the writer of the device reported a failure.
    void Commit(bool made = true);

private:
    struct State;
    std::unique_ptr<State> state_;
};

void WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace lokvar
