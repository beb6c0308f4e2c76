#pragma once
// The bytes of a value in a DBF column, as shapelib writes them: integers as their digits, reals
// as printf's "%.Nf" gives them in the C locale (std::to_chars, whatever the process's locale),
// both right-aligned in the column; texts cut to the column without splitting a UTF-8 character.
// Widths are measured from the extreme values alone, so a column's values are formatted once.
#include <cstddef>
#include <cstdint>

namespace gisdbf {

// Characters of v's decimal digits with its sign.
int integerWidth(int64_t v);
// Characters of v with `decimals` digits after the point (printf's "%.*f").
int realWidth(double v, int decimals);

// The widest real of a column from two of its values: widestPositive is the largest value without
// a sign bit, widestNegative the smallest with one (-0.0 prints as "-0", so it counts as negative).
// Rounding to the decimals never makes a smaller magnitude wider, so no other value needs more.
struct RealRange {
    bool anyPositive = false, anyNegative = false;
    double widestPositive = 0, widestNegative = 0;
    // Characters of a non-finite value ("nan", "inf", "-inf"), 0 when none came.
    int nonFinite = 0;
    void add(double v);
    // Characters the widest value takes; -1 when no value came.
    int width(int decimals) const;
};

// The smallest and largest integers of a column.
struct IntegerRange {
    bool any = false;
    int64_t min = 0, max = 0;
    void add(int64_t v) {
        if (!any || v < min)
            min = v;
        if (!any || v > max)
            max = v;
        any = true;
    }
    int width() const;
};

// v right-aligned in the width bytes at out, spaces before; false (out untouched) when it needs
// more than width.
bool putInteger(char* out, int width, int64_t v);
bool putReal(char* out, int width, double v, int decimals);

// The length of the first n bytes of text that fit width bytes; in UTF-8 a character that the cut
// would split is left out whole.
size_t fitBytes(const char* text, size_t n, size_t width, bool utf8);

// The width of a column: its field's width own, widened to the widest value need (-1 when it holds
// none) up to limit; never narrowed below own unless own is above the limit.
inline int columnWidth(int own, int need, int limit) {
    if (need < 0)
        return own;
    const int floor = own < limit ? own : limit;
    const int wanted = need < limit ? need : limit;
    return wanted > floor ? wanted : floor;
}

} // namespace gisdbf
