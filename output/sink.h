// Text for a device, written in pieces as it is made.
#pragma once

#include <QIODevice>

#include <string>
#include <string_view>

namespace lokvar::output {

// Writes go to the device in pieces of about this size, so that memory
// stays the same however long the file.
inline constexpr std::size_t kPiece = 1 << 16;

// The first failure of the device sticks; later text is dropped.
class Sink {
public:
    explicit Sink(QIODevice& device) : device_(device) { buffer_.reserve(kPiece + 256); }

    Sink& operator<<(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= kPiece) Flush();
        return *this;
    }

    bool Flush() {
        if (ok_ && !buffer_.empty()) {
            const auto size = static_cast<qint64>(buffer_.size());
            ok_ = device_.write(buffer_.data(), size) == size;
        }
        buffer_.clear();
        return ok_;
    }

private:
    QIODevice& device_;
    std::string buffer_;
    bool ok_ = true;
};

}  // namespace lokvar::output
