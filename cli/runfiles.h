// Files named by the bytes given on the command line, which need not be
// UTF-8: every name goes to the system as it came, never through a
// QString.
#pragma once

#include <QIODevice>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace lokvar::cli {

// What a run cannot do, for its input or its output (a file that cannot be
// read or written, say): exit status 1. what() is the whole message, in
// English.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `name` in single quotes, fit for a message: bytes that are not UTF-8, and
// control characters, become \xNN.
std::string Shown(const std::string& name);

// The system's description of `err`, in English whatever the locale.
std::string SystemError(int err);

// The whole content of the file at `path`, which may be a pipe. Throws
// RunError("cannot read the <what> 'path': ...") when it cannot be read or
// holds more than `limit` bytes.
std::string ReadWholeFile(const std::string& path, const std::string& what, std::size_t limit);

// Writes straight to a file descriptor and keeps the system's error number
// of the first failed write.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd) : fd_(fd) {}
    int failure() const { return failure_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    int fd_;
    int failure_ = 0;
};

// An output written to a temporary file beside `path` and renamed over it
// by Commit(), so that `path` holds either its old content or the whole
// new one; without Commit() the temporary file goes away. Throws RunError
// ("cannot write 'path': ...").
class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    QIODevice& device() { return *device_; }
    // `written` is false when the writer reported a failure of its own.
    void Commit(bool written = true);

    [[noreturn]] void Fail(int err) const;

private:
    void Discard();

    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool tempExists_ = false;
    std::unique_ptr<DescriptorDevice> device_;
};

}  // namespace lokvar::cli
