// Helpers shared by the fuzz targets: the input as text, and a cursor that takes numbers and
// texts off the front of an input for targets that need several values.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

class Input {
public:
    Input(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size) {}
    uint8_t byte() { return size_ ? (--size_, *data_++) : 0; }
    double number() {
        double v = 0;
        if (size_ >= sizeof v) {
            std::memcpy(&v, data_, sizeof v);
            data_ += sizeof v;
            size_ -= sizeof v;
        }
        return v;
    }
    // Up to the next NUL byte, or the rest.
    QString line() {
        size_t n = 0;
        while (n < size_ && data_[n] != 0)
            ++n;
        const QString t = text(data_, n);
        const size_t taken = n < size_ ? n + 1 : n;
        data_ += taken;
        size_ -= taken;
        return t;
    }
    QString rest() { return line(); }
    size_t left() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};

} // namespace fuzz
