#pragma once
// Plain value types of the GIS kit: points, extents, colours, label positions, fill and line
// styles, and the kit's exception. The kit's layers and shapes build on these.
#include <QString>
#include <cstdint>
#include <stdexcept>

struct TGIS_Point {
    double X = 0;
    double Y = 0;
};

struct TGIS_Point3D {
    double X = 0;
    double Y = 0;
    double Z = 0;
    double M = 0;
};

struct TGIS_Extent {
    double XMin = 0;
    double YMin = 0;
    double XMax = 0;
    double YMax = 0;
};

// One 32-bit ARGB value. None is the kit's "no colour": fully transparent black is a real colour,
// so None is a distinct value that no colour of the format takes.
struct TGIS_Color {
    uint32_t ARGB = 0xFF000000u;

    static constexpr uint32_t NoneValue = 0x00FFFFFEu;
    static constexpr TGIS_Color None() { return TGIS_Color{NoneValue}; }
    static constexpr TGIS_Color FromRGB(uint8_t r, uint8_t g, uint8_t b) {
        return TGIS_Color{0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b};
    }
    constexpr bool isNone() const { return ARGB == NoneValue; }
    constexpr uint8_t R() const { return uint8_t(ARGB >> 16); }
    constexpr uint8_t G() const { return uint8_t(ARGB >> 8); }
    constexpr uint8_t B() const { return uint8_t(ARGB); }
    friend constexpr bool operator==(TGIS_Color a, TGIS_Color b) { return a.ARGB == b.ARGB; }
};

enum class TGIS_LabelPosition : uint8_t {
    Undefined = 0,
    UpLeft = 1,
    UpCenter = 2,
    UpRight = 3,
    MiddleLeft = 4,
    MiddleCenter = 5,
    MiddleRight = 6,
    DownLeft = 7,
    DownCenter = 8,
    DownRight = 9,
    Flow = 10,
};

enum class TGIS_BrushStyle : uint8_t {
    Solid,
    Clear,
    Horizontal,
    Vertical,
    FDiagonal,
    BDiagonal,
    Cross,
    DiagCross
};

enum class TGIS_PenStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear };

// The kit's exception: a message that may hold "%s" (the path) and "%d" (the line or code), filled
// in when the exception is made, with the parts kept for callers that need them.
class EGIS_Exception : public std::runtime_error {
public:
    EGIS_Exception(const QString& message, const QString& path = {}, int line = 0)
        : std::runtime_error(format(message, path, line).toStdString()), message_(message), path_(path),
          line_(line) {}
    // The same with a detail after the formatted message ("...: No space left on device"); the
    // detail is never read as a template.
    EGIS_Exception(const QString& message, const QString& path, int line, const QString& detail)
        : std::runtime_error((format(message, path, line) + QLatin1String(": ") + detail).toStdString()),
          message_(message), path_(path), line_(line) {}

    QString text() const { return QString::fromStdString(what()); }
    const QString& messageTemplate() const { return message_; }
    const QString& path() const { return path_; }
    int line() const { return line_; }

    // Both places are found in the template before either is filled, so a path that holds "%d"
    // or "%s" prints as itself.
    static QString format(QString message, const QString& path, int line) {
        const qsizetype s = message.indexOf(QLatin1String("%s"));
        const qsizetype d = message.indexOf(QLatin1String("%d"));
        const QString number = QString::number(line);
        if (d >= 0 && d > s)
            message.replace(d, 2, number);
        if (s >= 0)
            message.replace(s, 2, path);
        if (d >= 0 && d < s)
            message.replace(d, 2, number);
        if (s < 0 && !path.isEmpty())
            message += QLatin1String(" ") + path;
        return message;
    }

private:
    QString message_;
    QString path_;
    int line_;
};
