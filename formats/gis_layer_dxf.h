#pragma once
// AutoCAD DXF layer of the kit. Reading: group-code/value pairs in ASCII or binary form, the
// HEADER, TABLES, BLOCKS and ENTITIES sections, one handler per entity kind that builds a kit
// shape, object coordinate systems and block-reference matrices, ACI colours and one record per
// DXF layer. On top of that the system's additions: the P_ values of every imported shape, symbol
// points from numbered blocks and SHAPE entities, and the cut-out of holes by polygons on "V"
// layers after the file is read. The export options are kept here for the DXF writer.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_options.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TGIS_LayerDXF;
namespace dxfread {
class DxfImport;
}

// The 256 ACI colours (index 0 and 256 stand for BYBLOCK and BYLAYER; 0 is black here).
extern const TGIS_Color GIS_DXF_COLOR[256];

// Extended data event: gets the "name=value" texts of one shape's ADE block. When it is empty the
// layer's own reader puts each value into the field of that name.
using TGIS_DxfAdeEvent =
    std::function<void(TGIS_LayerDXF& layer, TGIS_Shape& shape, const QStringList& items)>;
// Module-wide default of every new DXF layer's event; emptied when the format module starts.
extern TGIS_DxfAdeEvent commonADE;

// One DXF layer of the file: it stands in for a sublayer of the kit.
struct TGIS_DxfLayer {
    QString Name;
    int32_t Color = 7; // ACI, positive
    bool Hidden = false;
    QString LineType;
};

// One group-code/value pair. Text values point into the file's bytes; numbers are read already.
struct TGIS_DxfPair {
    int32_t code = 0;
    int64_t where = 0; // line of the group code (ASCII) or byte offset (binary)
    const char* data = nullptr;
    int32_t size = 0;
    double number = 0;
    QByteArray bytes() const { return QByteArray(data, size); }
    bool is(const char* text) const;
    // An integer group's value (flags, colours, counts): a text value no 32-bit integer holds (such
    // as "1e300") is taken as the nearest one, without a cast the language leaves undefined.
    int32_t integer() const {
        return number >= 2147483647.0    ? INT32_MAX
               : number <= -2147483648.0 ? INT32_MIN
               : number == number        ? int32_t(number)
                                         : 0;
    }
};

// Reads the pairs of a whole file held in memory. Binary files begin with "AutoCAD Binary DXF";
// their group codes have one or two bytes (found from the first pair) and their values are typed by
// the code's range. Every read is bounds-checked; counts in the file are never used to allocate.
class TGIS_DxfReader {
public:
    TGIS_DxfReader(const QByteArray& bytes, const QString& path);
    bool isBinary() const { return binary_; }
    // The next pair; false at the end of the data. A malformed pair raises the kit's
    // file-structure error naming the line or byte.
    bool next(TGIS_DxfPair& pair);
    // The pair last read is read again by the next call.
    void pushBack() {
        pos_ = lastStart_;
        line_ = lastLine_;
    }
    // Raises the file-structure error at the pair's place (or at the reader's position).
    [[noreturn]] void fail(int64_t where) const;
    [[noreturn]] void failHere() const { fail(lastWhere_); }

    enum class ValueKind : uint8_t { String, Double, Int16, Int32, Int64, Bool, Binary };
    static ValueKind kindOf(int32_t code);

private:
    bool nextAscii(TGIS_DxfPair& pair);
    bool nextBinary(TGIS_DxfPair& pair);

    QByteArray bytes_;
    QString path_;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    const char* pos_ = nullptr;
    bool binary_ = false;
    bool twoByteCodes_ = true;
    int64_t line_ = 0;
    int64_t lastWhere_ = 0;
    // Where the pair last read begins, for pushBack.
    const char* lastStart_ = nullptr;
    int64_t lastLine_ = 0;
};

// The DXF layer's export options: property, field, type, default. MinimalnaVymera and
// ForceExportVyber are the layer's own, beside the root layer's fields of the same names.
// clang-format off
#define DXF_LAYER_OPTIONS(X) \
    X(Presnost,             FPresnost,             int32_t, 2)     \
    X(MinimalnaVymera,      FMinimalnaVymera,      double,  0.5)   \
    X(ForceExportAde,       FForceExportAde,       bool,    true)  \
    X(ForceExportTextLayer, FForceExportTextLayer, bool,    false) \
    X(ForceExportLayer,     FForceExportLayer,     int32_t, 0)     \
    X(ForceExportVyber,     FForceExportVyber,     int32_t, 0)     \
    X(WGSkonverzia,         FWGSkonverzia,         int32_t, 0)     \
    X(ForceParcis,          FForceParcis,          bool,    false) \
    X(ForceSPM,             FForceSPM,             bool,    false) \
    X(ForceVytycenie,       FForceVytycenie,       bool,    false)
// clang-format on

class TGIS_LayerDXF : public TGIS_LayerVector {
public:
    TGIS_LayerDXF();
    ~TGIS_LayerDXF() override;

    // ---- export options (from DXF_LAYER_OPTIONS) ----
    DXF_LAYER_OPTIONS(GIS_OPTION_FIELD)
    DXF_LAYER_OPTIONS(GIS_OPTION_ACCESSORS)

    // One option of the list, its value read and written as a double (bools as 0 and 1); whole is
    // false only for the options that take fractions.
    struct OptionInfo {
        const char* name;
        double defaultValue;
        bool whole;
        double (*get)(const TGIS_LayerDXF&);
        void (*set)(TGIS_LayerDXF&, double);
    };
    static const std::vector<OptionInfo>& options();

    // ---- working fields ----
    std::vector<TGIS_Shape*> shpSpolygon;
    std::vector<int32_t> shpSvnorenie;
    std::vector<int32_t> shpSporadie;
    std::unique_ptr<TGIS_LayerVector> shpSLayer;
    bool shpInsertMode = false;

    // Extended data event (starts as commonADE).
    TGIS_DxfAdeEvent OnADE;

    // ---- export ----
    // Writes the shapes of _layer as this layer's DXF file: into a temporary file that replaces the
    // target (the old one kept as its backup) only when it is complete; a failure or a stop leaves
    // the target and its backup as they were. An unopened layer then reads the written file.
    void ImportLayerEx(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                       const QString& _scope, const TGIS_Shape* _shape, const QString& _de9im,
                       bool _truncated) override;
    void SaveData() override;

    // ---- DXF layers (the kit's sublayers) ----
    // The record of a DXF layer by name (without regard to case), created when missing.
    TGIS_DxfLayer& getSubLayer(const QString& name);
    // True when the DXF layer of that name is off or frozen.
    bool isHiddenShape(const QString& name) const;
    // Upper-cased name -> record, in name order.
    const std::map<QString, TGIS_DxfLayer>& DxfLayers() const { return FLayers; }
    // Text styles of the file: upper-cased name -> font file.
    const std::map<QString, QString>& TextStyles() const { return FStyles; }
    // Number of imported entities by kind (the DXF entity name).
    const std::map<QString, int>& EntityCounts() const { return entityCounts_; }
    // The code page the file's texts were read in.
    int32_t FileCodePage() const { return fileCodePage_; }

    // Reads a whole DXF file's bytes into the layer in place of its shapes (what opening the layer
    // does with its file); a malformed file raises the kit's file-structure error and leaves the
    // layer empty.
    void readDxf(const QByteArray& bytes);

    // ---- import additions ----
    TGIS_Shape* currShape = nullptr;
    // Default P_ values on currShape; P_P1 true in insert mode.
    void doZEQ();
    // The symbol point of a block reference whose name begins with a number.
    void doShapesBlock(const QString& blockName, const QString& layerName, const TGIS_Point3D& extrusion,
                       const TGIS_Point3D& scale, double rotation, const TGIS_Point3D& insertion);
    // Block number of the import numbering to the system's symbol number.
    int32_t doNeumap2kokes(int32_t number) const;
    // Cuts the polygons of the "V" layers out of the polygons of their base layers.
    void cutOutV();

    // Text clean-up of group 1 and the text position code from groups 72 and 73.
    static QString parse_text(const QString& text);
    static int32_t get_zeq_position(int32_t h, int32_t v);
    // P_SYMBOL of a SHAPE entity: the digits of its name up to the first blank or "-".
    static int32_t shapeSymbolNumber(const QString& name);
    // Re-encodes a text read in CodePage into OutCodePage (kept as it is when they are equal).
    QString toOutCodePage(const QString& text) const;

    // Upper bounds for crafted files: block nesting depth and shapes made by block expansion.
    int32_t MaxBlockDepth = 64;
    int64_t MaxExpandedEntities = 1000000;
    // Block entities that the last read left out at those bounds: all that a full expansion of the
    // blocks cut would have given, nested references and the copies of array inserts included
    // (the references' own symbol points are made all the same), so that a caller can say what
    // is missing. exact is false when counting them took too long and they are lower bounds.
    struct BlockCuts {
        int64_t depth = 0;
        int64_t expanded = 0;
        bool exact = true;
    };
    const BlockCuts& blockCuts() const { return blockCuts_; }

    // Indices of the fields the reader fills (-1 when the layer lacks one).
    struct FieldSlots {
        int P_KU = -1, P_TEXT = -1, P_ANGLE = -1, P_HEIGHT = -1, P_TYPE = -1, P_SYMBOL = -1, P_P1 = -1,
            P_P5 = -1;
        int DXF_LAYER = -1, DXF_TYPE = -1, DXF_HANDLE = -1, DXF_COLOR = -1, DXF_ELEVATION = -1;
        int DXF_LABEL = -1, DXF_LABEL_HEIGHT = -1, DXF_LABEL_ANGLE = -1, DXF_LINETYPE = -1;
    };
    const FieldSlots& fieldSlots() const { return slots_; }
    // Sets a field by index through the kit's conversion; nothing for index -1.
    void putField(TGIS_Shape* shape, int index, const TGIS_Variant& value);

protected:
    void setUp() override;

private:
    friend class dxfread::DxfImport;
    void addFields();

    std::map<QString, TGIS_DxfLayer> FLayers;
    std::map<QString, QString> FStyles;
    std::map<QString, int> entityCounts_;
    BlockCuts blockCuts_;
    int32_t fileCodePage_ = 0;
    FieldSlots slots_;
    std::vector<std::pair<int, TGIS_Variant>> zeqDefaults_;
};
