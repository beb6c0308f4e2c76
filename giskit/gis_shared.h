#pragma once
// A value that shapes share until one of them changes it: a copy of the holder shares the value,
// and write() gives the holder a copy of its own first when others hold it too. One pointer in
// size; an empty holder holds nothing. Not thread-safe, as a layer's shapes are not.
#include <cstdint>
#include <utility>

template <class T> class GisShared {
public:
    GisShared() = default;
    explicit GisShared(T value) : box_(new Box{1, std::move(value)}) {}
    GisShared(const GisShared& other) : box_(other.box_) {
        if (box_)
            ++box_->refs;
    }
    GisShared(GisShared&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
    GisShared& operator=(const GisShared& other) {
        GisShared(other).swap(*this);
        return *this;
    }
    GisShared& operator=(GisShared&& other) noexcept {
        GisShared(std::move(other)).swap(*this);
        return *this;
    }
    ~GisShared() { reset(); }

    void reset() {
        if (box_ && --box_->refs == 0)
            delete box_;
        box_ = nullptr;
    }
    void swap(GisShared& other) noexcept { std::swap(box_, other.box_); }

    explicit operator bool() const { return box_ != nullptr; }
    // The value; the holder must not be empty.
    const T& operator*() const { return box_->value; }
    const T* operator->() const { return &box_->value; }
    // The value to change, this holder's alone (made from a copy when shared, from a new value when
    // empty).
    T& write() {
        if (!box_)
            box_ = new Box{1, T{}};
        else if (box_->refs > 1) {
            Box* own = new Box{1, box_->value};
            --box_->refs;
            box_ = own;
        }
        return box_->value;
    }
    // Both hold the same value object (not merely equal ones).
    bool sharesWith(const GisShared& other) const { return box_ && box_ == other.box_; }

private:
    struct Box {
        uint32_t refs;
        T value;
    };
    Box* box_ = nullptr;
};
