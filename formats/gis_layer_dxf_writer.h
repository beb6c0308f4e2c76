#pragma once
// The DXF layer's writer of one export: group-code and value lines into a byte buffer, the
// entities of one shape from its P_ values, coordinates through the layer's conversion and
// precision. Used by the export driver only.
#include "formats/gis_layer_dxf.h"
#include "giskit/gis_vastor_records.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

class TGIS_DxfWriter {
public:
    TGIS_DxfWriter(TGIS_LayerDXF& layer, QIODevice& out, int codePage);

    // A group-code line or a line of plain ASCII, written as it stands. Inline, so that a literal's
    // length is known where it is written.
    void line(const char* text) {
        const size_t n = std::strlen(text);
        if (reserve(n + 2)) {
            std::memcpy(pos_, text, n);
            endLine(pos_ + n);
            return;
        }
        put(text, n);
        put("\r\n", 2);
    }
    // A value line in the file's code page; CR and LF become blanks so that a value never starts
    // a group of its own.
    void value(const QString& text);
    // A number in the kit's dot form.
    void number(double v);
    // " 10", X, " 20", Y, " 30", Z after the layer's conversion of X and Y.
    void point(TGIS_Point3D p);
    // Writes what is buffered to the device; a failed write raises the file-write error.
    void flush();

    // Room a number's text may take in formatNumber.
    static constexpr size_t kNumberRoom = 32;
    // Writes v as DotFloatToStr writes it into out (at least kNumberRoom bytes) and returns its
    // length. Short decimals (most coordinates) are formatted here; other values go through
    // DotFloatToStr.
    static size_t formatNumber(double v, char* out);

    // Conversion and precision of one point (every written X and Y but the header extents).
    void KonverziaWGS(TGIS_Point3D& p);

    // The entities of one shape.
    void writeGeometry(TGIS_Shape& shape);

    // The pieces of writeGeometry.
    void write_color(TGIS_Color color, const QString& text);
    void write_ade();
    void write_layer(int32_t vnorenie);
    void write_text(bool custom);
    void write_text_zeq(bool custom);
    void write_znacka_zeq(bool custom);
    void write_thm_zeq(bool custom);
    void write_circle_zeq();
    static QString fix_special_chars(const QString& text);
    static QString get_positionsH(TGIS_LabelPositions positions);
    static QString get_positionsV(TGIS_LabelPositions positions);

    // The shape's value of a field as text; empty when its layer has no such field or it is null.
    QString fieldText(const QString& name) const;

private:
    // The first vertex, or the centroid with Z 0 when custom.
    TGIS_Point3D anchor(bool custom) const;
    void writeRings();
    // The DXF layer name of write_layer (the SPM renaming applied to the object first).
    QString layerName(int32_t vnorenie);
    // Appends bytes to the buffer, flushing first when they do not fit.
    void put(const char* data, size_t size);
    // Room for size bytes at pos_ (flushing first); false when they would never fit the buffer.
    bool reserve(size_t size) { return size <= size_t(end_ - pos_) || reserveAfterFlush(size); }
    bool reserveAfterFlush(size_t size);
    // Ends the line whose text runs up to end in the buffer.
    void endLine(char* end) {
        end[0] = '\r';
        end[1] = '\n';
        pos_ = end + 2;
    }
    // Copies text to to when it is plain ASCII without line breaks: the end of the copy, else
    // nullptr.
    static char* copyPlain(QStringView text, char* to);
    // One "name=value" line of the extended data straight into the buffer when prefix and value
    // are plain: false (nothing written) otherwise.
    bool plainAdeValue(const QByteArray& prefix, const TGIS_Variant& v);

    TGIS_LayerDXF& layer_;
    QIODevice& out_;
    int codePage_;
    // The buffer of bytes not written yet: [buffer_, pos_) of capacity up to end_.
    std::unique_ptr<char[]> buffer_;
    char* pos_ = nullptr;
    char* end_ = nullptr;
    TGIS_Shape* shape_ = nullptr;
    // The scale of the rounding and the decimals it was made for.
    double scale_ = 1;
    int32_t scaleDecimals_ = 0;
    TVastorObjektAtributy objekt_;
    // The rings of writeRings (parts with points) and their areas, kept between shapes.
    std::vector<int32_t> ringParts_;
    std::vector<double> ringAreas_;
    // The last layer name made for the shape with nesting 0 and 1, with the export counters before
    // and after it was made.
    struct LayerNameCall {
        bool known = false;
        int32_t poradoveBefore = 0, maxDielBefore = 0, poradoveAfter = 0, maxDielAfter = 0;
        QString name;
    };
    LayerNameCall layerNames_[2];
    // The extended data's fields of the last source layer: index and "name=".
    const TGIS_LayerVector* adeLayer_ = nullptr;
    struct AdeField {
        int index;
        QString prefix;
        // The prefix's bytes when it is plain ASCII, else empty.
        QByteArray plainPrefix;
    };
    std::vector<AdeField> adeFields_;
};
