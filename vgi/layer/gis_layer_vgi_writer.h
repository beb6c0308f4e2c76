#pragma once
// The state of writing one shape of a VGI object, shared by the record, geometry, text and polygon
// writers: the output, the shape and its key, the start flag, the held-back records of height mode
// and the small output routines every record goes through.
#include "giskit/gis_stream.h"
#include "vgi/layer/gis_layer_vgi.h"
#include "vgi/model/vgi_layers.h"
#include "vgi/model/vgi_records.h"

#include <QString>
#include <QStringList>
#include <cstring>
#include <string>
#include <vector>

// The value with `decimals` decimals and the separator sep (no locale).
QString vgiFixed(double value, int decimals, QChar sep = QLatin1Char('.'));
// Appends the text of vgiFixed(value, decimals, sep) for an ASCII separator.
void vgiAppendFixed(std::string& out, double value, int decimals, char sep = '.');
// txtOdstranMedzery(vgiCleanControls(line)) for ASCII text, in place: controls become blanks, runs
// of blanks one blank, none at either end.
void vgiSqueezeAscii(std::string& line);
// A record line kept in place, without memory of its own: room for the bytes of a squeezed record
// of short texts (the writer checks the lengths before it uses one).
class VgiLineBuffer {
public:
    static constexpr size_t kRoom = 400;
    // The most characters of texts a record in one may take. The rest of the room holds what a
    // record adds to them: its fixed parts, up to four numbers of 20 bytes and three whole-number
    // items of 22 with their blanks, and the 24 bytes a number's copy needs.
    static constexpr size_t kTexts = 200;
    static_assert(kTexts + 8 + 4 * 21 + 3 * 23 + 24 <= kRoom);

    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    VgiLineBuffer& operator+=(char c) {
        data_[size_++] = c;
        return *this;
    }
    VgiLineBuffer& operator+=(const char* s) {
        while (*s)
            data_[size_++] = *s++;
        return *this;
    }
    VgiLineBuffer& append(const char* p, size_t n) {
        std::memcpy(data_ + size_, p, n);
        size_ += n;
        return *this;
    }
    const char* data() const { return data_; }
    char* data() { return data_; }
    size_t size() const { return size_; }
    // The free room after the bytes, and taking n bytes of it.
    char* end() { return data_ + size_; }
    void grow(size_t n) { size_ += n; }

private:
    char data_[kRoom];
    size_t size_ = 0;
};
// A record squeezed as it is built, the same bytes as vgiSqueezeAscii of the whole: blanks and
// controls of texts become one blank between words, none at either end; numbers are words. Out is
// std::string or VgiLineBuffer.
template <class Out> class VgiSqueezed {
public:
    explicit VgiSqueezed(Out& out) : out_(out) { out_.clear(); }
    // ASCII text.
    void text(QLatin1String t) {
        for (char b : t)
            put(b);
    }
    void text(const QString& t) {
        for (QChar c : t)
            put(char(c.unicode()));
    }
    void blank() { blank_ = true; }
    // Starts a word: the blank before it, unless it is the first.
    Out& word() {
        if (blank_ && !out_.empty())
            out_ += ' ';
        blank_ = false;
        return out_;
    }

private:
    void put(char b) {
        if (uint8_t(b) <= ' ') {
            blank_ = true;
            return;
        }
        word();
        out_ += b;
    }

    Out& out_;
    bool blank_ = false;
};
using VgiSqueezedAscii = VgiSqueezed<std::string>;
// Appends the text of vgiFixed(value, decimals, sep) to a record: to a std::string always; to a
// line buffer for up to 3 decimals and a value from 0 to below 1e15 (at most 20 bytes; the buffer
// needs 24 bytes of room), else false with nothing appended.
inline bool vgiAppendNumber(std::string& out, double value, int decimals, char sep) {
    vgiAppendFixed(out, value, decimals, sep);
    return true;
}
bool vgiAppendNumber(VgiLineBuffer& out, double value, int decimals, char sep);
// Appends an ASCII text as bytes (to a std::string or a VgiLineBuffer).
template <class Out> void appendAscii(Out& out, const QString& ascii) {
    for (QChar c : ascii)
        out += char(c.unicode());
}
// The process's decimal separator.
QChar vgiDecimalSeparator();
// Control characters (C0, tab included) become one blank each, so that no value can end a record.
QString vgiCleanControls(QString s);
// The position of a P_ field in GIS_P_FIELDS.
int vgiPFieldPosition(const char* name);
// True when the layer number is the special layer g (an unset special layer matches nothing).
inline bool vgiIs(int32_t hladina, int32_t g) {
    return g != 0 && hladina == g;
}

class VgiShapeWriter {
public:
    VgiShapeWriter(TGIS_LayerVGI& layer, TGIS_Stream& file, TGIS_Shape& shape, int32_t conversion,
                   const vgi::TVastorObjektEntity& key, bool& start, TGIS_LayerVector* pointLayer);

    // The body of writeGeometry, for a shape its caller keeps: both callers leave out a polygon
    // below the minimal area, so its area is measured once.
    void run();

    // ---- records (object and attributes) ----
    // Layer name and layer attribute of the object's start.
    void findLayerName();
    // Replacement height of a contour object that continues.
    void continuedContourHeight();
    // "&O" and its "&A" records; in height mode for lines and polygons they are held back.
    void ZapisHlavickuaAtributy();
    // emitLine for an ASCII record as bytes: controls become blanks, commas periods unless
    // keepCommas.
    void emitBytes(char* line, size_t size, bool keepCommas);
    void emitBytes(std::string& line, bool keepCommas) { emitBytes(line.data(), line.size(), keepCommas); }
    // Writes the held-back records (height mode), once.
    void releaseHeld();

    // ---- geometry ----
    // convert, then the written coordinates checked (a value the format cannot hold raises).
    void KonverziaWGS(TGIS_Point3D& p) const;
    // The conversion of WGSkonverzia alone.
    void convert(TGIS_Point3D& p) const;
    // The whole number of a contour height (rounded up already); one beyond 64 bits raises.
    int64_t contourHeight(double m) const;
    // Squeezes and writes a line.
    void vgi_write(const QString& line);
    // Writes a record line (controls cleaned) or holds it back.
    void emitLine(const QString& line);
    double hladajBod(const TGIS_Point3D& p, int32_t& ck, int32_t& cn, int32_t& cb) const;
    void UrciBod(TGIS_Point3D& p, const QString& symbol, double zDefault, QString& suffix) const;
    // Heights of all vertices for height mode (parts of points).
    std::vector<std::vector<TGIS_Point3D>> UrciBody(double zDefault) const;
    void ZapisRiadok(const QString& prefix, const TGIS_Point3D& p, const QString& suffix);
    // The same for an ASCII prefix.
    void ZapisRiadok(QLatin1String prefix, const TGIS_Point3D& p, const QString& suffix);
    void writePoint();
    void writeMultiPoint();
    void writeLine();
    // Height mode for lines (closed false: the end vertex follows the last qualifying pair) and
    // polygons (closed: the last vertex pairs with the first; every record gets keySuffix).
    void writeHeightParts(bool closed, const QString& keySuffix);
    // Drawing key of a line of the key's layer (contours by their height m).
    QString lineKey(double firstHeight, double& m) const;
    // Drawing key of the utility-network layers and the detail survey (" K=..."), else "".
    QString networkKey() const;

    // ---- texts and symbols ----
    void writeText();
    void writeSymbol();
    void zapisTextUrceny(double X, double Y, QString text, int32_t uhol, int32_t vztaznybod);
    void zapisZnackyUrceny(double X, double Y, const QString& znacka, double uhol, bool circle);

    // ---- polygons ----
    void writePolygon();

    // A field of the shape as text ("" for a missing or empty value).
    QString fieldText(const QString& name) const;
    // A field of the shape as a number (0 for a missing or empty value; a value that does not
    // convert raises).
    TGIS_Variant fieldValue(const QString& name) const;
    // GetField, fieldText and fieldValue of the P_ field at a position of GIS_P_FIELDS (see
    // vgiPFieldPosition), looked up through the layer's index of its P_ fields.
    TGIS_Variant pField(int position) const;
    QString pFieldText(int position) const;
    TGIS_Variant pFieldValue(int position) const;
    // pFieldText(position) and pFieldValue(position).toInt32(), read from the shape's value slot
    // when it holds what the typed read takes plainly (a text or nothing; a whole number, Boolean
    // or nothing), else through them.
    QString pFieldString(int position) const;
    int32_t pFieldInt32(int position) const;
    // The shape's value store when the P_ field at position is a plain slot of it (slot its index).
    GisValueRow pFieldSlot(int position, size_t& slot) const;
    // One "&A name=value" record of the object, commas turned into periods unless keepCommas; a
    // name already written for this object is not written again (so a file read and saved keeps
    // one record per attribute).
    void attributeLine(const QString& name, const QString& value, bool keepCommas = false);

    TGIS_LayerVGI& L;
    TGIS_Stream& file;
    TGIS_Shape& shape;
    int32_t conversion;
    vgi::TVastorObjektEntity key;
    bool& start;
    TGIS_LayerVector* pointLayer;
    vgi::TVastorObjektAtributy objekt;
    // The export has read the shape's record already and set objekt's P4 and P5 (the only values
    // the writer takes from it), so run does not read it again.
    bool objektKnown = false;
    const vgi::GisFileVgiLayersState& lay;
    double zDefault = 0;
    QString layerName;
    QString layerAttr;
    bool heightMode = false;
    // Height mode for a line or polygon: the object's records wait in held.
    bool holding = false;
    std::vector<QString> held;
    // Upper-cased names of the attribute records of the current object: one list of the thread for
    // all writers (emptied at each object head, so it keeps its memory from shape to shape).
    QStringList& writtenNames = objectNames();
    static QStringList& objectNames();
    // A record of this shape has been written (or the held ones released).
    bool wroteAny = false;
};
