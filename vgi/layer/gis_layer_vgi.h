#pragma once
// The vector layer of one VGI or VKM exchange file. Opening reads the file into shapes; saving and
// building write shapes back. The options are listed once in VGI_LAYER_OPTIONS: the constructor,
// Initialize and the layer's callers walk that list.
#include "giskit/gis_layer_vector.h"
#include "giskit/gis_options.h"
#include "giskit/gis_stream.h"
#include "giskit/gis_topology.h"
#include "vgi/layer/gis_layer_vgi_reader.h"
#include "vgi/model/vgi_records.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The layer's own options: property, field, type, default, and whether Initialize resets it.
// clang-format off
#define VGI_LAYER_OWN_OPTIONS(X) \
    X(NacitajZoznamBodov, FNacitajZoznamBodov,  bool,    false, true)  \
    X(ZapisAtributy,      FZapisAtributy,       int32_t, 0,     true)  \
    X(ZapisAtributyMain,  FZapisAtributyMain,   bool,    true,  true)  \
    X(ZapisHlavicku,      FZapisHlavicku,       bool,    true,  true)  \
    X(CisloDieluExport,   FCisloDieluExport,    bool,    false, true)  \
    X(CisloDieluMax,      FCisloDieluMax,       int32_t, 0,     true)  \
    X(FileAdd,            FFileAdd,             bool,    false, true)  \
    X(FileClose,          FFileClose,           bool,    false, true)  \
    X(WGSkonverzia,       FWGSkonverzia,        int32_t, 0,     true)  \
    X(ForceExportAde,     FForceExportAde,      bool,    false, false) \
    X(ForceTypExportu,    FForceTypExportu,     int32_t, 0,     false) \
    X(ForceCodeLine,      FForceCodeLine,       bool,    false, false) \
    X(ForceParcis,        FForceParcis,         bool,    false, true)  \
    X(ForceVytycenie,     FForceVytycenie,      bool,    false, true)  \
    X(ForceVysky,         FVyskovaSuradnica,    bool,    false, true)  \
    X(ExportWork,         FExportWork,          bool,    false, false) \
    X(HladinaExport,      FObjektHladinaExport, int32_t, 0,     false)
// Options whose fields the root layer holds; this layer gives them its own defaults.
#define VGI_LAYER_ROOT_OPTIONS(X) \
    X(ForceExportVyber,   FForceExportVyber,    int32_t, 0,     false) \
    X(MinimalnaVymera,    FMinimalnaVymera,     double,  0.0,   false)
#define VGI_LAYER_OPTIONS(X) VGI_LAYER_OWN_OPTIONS(X) VGI_LAYER_ROOT_OPTIONS(X)
// clang-format on

class TGIS_LayerVGI : public TGIS_LayerVector {
public:
    TGIS_LayerVGI();
    ~TGIS_LayerVGI() override;

    // ---- options (properties without the F) ----
    VGI_LAYER_OWN_OPTIONS(GIS_OPTION_ACCESSORS)

    // Which road reads an option: the reader (opening a file), the writer (saving one), or both.
    enum OptionUse : uint8_t { UsedByReader = 1, UsedByWriter = 2 };
    // One option of the list, its value read and written as a double (bools as 0 and 1); whole is
    // false only for the options that take fractions.
    struct OptionInfo {
        const char* name;
        double defaultValue;
        bool whole;
        bool resetByInitialize;
        uint8_t use; // OptionUse flags
        double (*get)(const TGIS_LayerVGI&);
        void (*set)(TGIS_LayerVGI&, double);
    };
    static const std::vector<OptionInfo>& options();

    // ---- results of the point-list reader (only as many entries as the counts say are valid) ----
    QString PathVGI() const { return getPath(); }
    int32_t THMbodyPocet() const { return rs.zoznamTHMbodyPocet; }
    const vgi::TTHMbody& THMbody() const { return rs.zoznamTHMbody; }
    int32_t ZBPPbodyPocet() const { return rs.zoznamZBPPbodyPocet; }
    const vgi::TTHMbody& ZBPPbody() const { return rs.zoznamZBPPbody; }
    int32_t ZBPPtextyPocet() const { return rs.zoznamZBPPtextyPocet; }
    const vgi::TTHMtexty& ZBPPtexty() const { return rs.zoznamZBPPtexty; }

    // ---- reading ----
    // Reads the point-list file subor into the three lists (no shapes); an empty name reads
    // nothing. The integer messages name this layer's path and the line of subor.
    void nacitajTHMbody(const QString& subor);
    // Registers or updates the attribute pattern of layer hladina and name nazov.
    void vzorPridaj(int32_t hladina, const QString& nazov, const QString& obsah);
    // The reading of setUp, and of nacitajTHMbody, over a stream instead of the layer's file
    // (memory input of the fuzz target); the stream is released at the end.
    void readStream(std::unique_ptr<TGIS_BufferedStream> stream);
    void readPointListStream(std::unique_ptr<TGIS_BufferedStream> stream);
    // The last reading decoded its lines in a single-byte code page, and every line with bytes
    // above 127 was valid UTF-8: most likely a UTF-8 file without its byte-order mark.
    bool ReadLooksUtf8() const { return readLooksUtf8; }
    // The state of the last reading (header records, counters, point lists).
    const vgi::layer::ReadState& readState() const { return rs; }
    // A reader over this layer's state, its line reading and integer conversion.
    vgi::layer::VgiReader makeReader();

    // Back to the starting state without reading the configuration again: the working lists
    // emptied, the options marked in VGI_LAYER_OPTIONS reset, the others kept.
    void Initialize();
    // The layer's path; every message of the reading road names the file through it.
    virtual QString getPath() const { return Path(); }

    // ---- line reading and field parsing ----
    // The next line of vgiFile, blanks after opening and before closing quotes removed; counts
    // vgiLineNo and raises a busy event at lines 1, 101, 201, ...
    QString vgiReadLine();
    // The same into line, reusing its storage (an empty line leaves it empty); true when the line
    // holds a single or double quote.
    bool vgiReadLine(QString& line);
    // Reads past the lines, each counted as vgiReadLine counts it, that are plain ASCII and no
    // "&A", "&O" or "&K" record (the records the first pass reads), up to the first other line,
    // which stays unread.
    void vgiSkipLinesOutsideStructure();
    // Reads the next line as the stream's bytes when it is ASCII without a double quote, its quote
    // cleaning drops nothing and it lies whole in the read buffer (the line vgiReadLine gives, its
    // characters being these bytes in every code page), counted as vgiReadLine counts it; a null
    // view, with nothing read, for any other line.
    // The bytes stay valid until the next read; singleQuote tells whether they hold a '.
    QByteArrayView vgiReadPlainLine(bool* singleQuote = nullptr);
    // The reader's fast roads, switched off only by tests and benchmarks.
    vgi::layer::ReaderTuning vgiTuning;
    // The quote cleaning of vgiReadLine on one line.
    static QString cleanQuoteBlanks(const QString& line);
    // Leading digits "0" to "9"; "0" when Data does not start with one.
    static QString vgiVyberCislo(const QString& Data);
    // Leading digits with at most one "." or ","; "0" when none.
    static QString vgiVyberCisloDesatinne(const QString& Data);
    // At most Poc characters from the 1-based position Zac, but one at least when Zac lies inside
    // Data; empty when Zac lies beyond its end.
    static QString vgiVyberText(const QString& Data, int Zac, int Poc);
    // vgiVyberCislo(str) as a number (a sign is never read); digits beyond the range raise
    // EGIS_Exception with the path and vgiLineNo. EC keeps the conversion's error code.
    int32_t vgiValInt(const QString& str);
    int32_t vgiValInt(QStringView str);
    int64_t vgiValInt64(const QString& str);
    int64_t vgiValInt64(QStringView str);
    // Hides every field whose name begins with "$".
    void doColumns(const QString& unused = {});
    static bool isDigit(QChar c);
    static bool isSeparator(QChar c);
    static bool isSpace(QChar c);
    static QString txtVyberCisloPrve(const QString& Data);
    // The run of digits that ends at position Length(Data) - Ind, in reading order; "0" when none.
    static QString txtVyberCisloOdzadu(const QString& Data, int Ind);
    // Characters up to the first blank, digit or separator, trimmed.
    static QString txtVyberTextAZ(const QString& Data);
    // Runs of blanks and tabs become one blank; the result is trimmed.
    static QString txtOdstranMedzery(const QString& Data);

    // ---- writing ----
    // Writes the layer's shapes back to its file; a layer without items leaves the file alone.
    void SaveData() override;
    // Prepares the layer for a new file and writes it, also when the layer is empty.
    void Build(const QString& _path, const TGIS_Extent& _extent, TGIS_ShapeType _type,
               TGIS_DimensionType _dim = TGIS_DimensionType::XYZ) override;
    // Writes the VGI file of this layer's path from the shapes of _layer, sorted by object key.
    // The file is replaced only by a complete new one (through GetTemporaryName, the old file kept
    // under GetBackupName); a failure leaves the old file and raises. FileAdd writes in place.
    void ImportLayer(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                     const QString& _scope, bool _truncated);
    // The "&*" description block, "&V", "&R" and "&C W" of the file head.
    void writeHeader(TGIS_Stream& file, const TGIS_Extent& extent);
    // Writes one shape of the object key (nothing for a polygon below the minimal area); start is
    // true for the first shape of an object and false after the call.
    void writeGeometry(TGIS_Stream& file, TGIS_Shape* shape, int32_t conversion,
                       const vgi::TVastorObjektEntity& key, bool& start,
                       TGIS_LayerVector* pointLayer = nullptr);
    // A circle object: "&O" and symbol 428 at its centre when it lies in Slovakia's S-JTSK extent.
    void doCircle(TGIS_Stream& file, TGIS_Shape* shape, int32_t conversion,
                  const vgi::TVastorObjektEntity& key);
    // What the last ImportLayer did beside ImportReport: shapes of the parcel layers whose number
    // of 100000 or more was split into territory and number and so landed in the object of
    // another shape, and the objects of each kind (TTypObjektu) the format's writer leaves out.
    struct VgiWriteReport {
        int64_t MergedParcels = 0;
        std::array<int64_t, 8> SkippedKind{};
    };
    VgiWriteReport WriteReport;
    // Text of the error for a shape class the format cannot hold.
    static const QString msgUnsupportedShape;

    // Message templates of the integer readers.
    static const QString msgBadInt;
    static const QString msgBadInt64;
    // The file information text after a reading.
    static const QString fileInfoText;

protected:
    void setUp() override;

    // ---- reading state ----
    std::unique_ptr<TGIS_Topology> topologyVGI;
    std::unique_ptr<TGIS_BufferedStream> vgiFile;
    // Its size when opened, for the busy events: asking the system each time costs a call.
    int64_t vgiFileSize = 0;
    // Where the lines of vgiFile begin (after a UTF-8 byte-order mark).
    int64_t vgiFileStart = 0;
    int32_t EC = 0;
    bool readLooksUtf8 = false;
    // Fields that the format names but no reading uses.
    int32_t pokracovanieIndex = 0;
    int32_t pokracovaniePoradove = 0;
    vgi::TVastorLiniovyPrvok LiniovyPrvokVnorenie;
    std::vector<vgi::TVastorLiniovyPrvok> zoznamPolygon;
    // Everything else the reader keeps, reset per object by ReadState::resetObject.
    vgi::layer::ReadState rs;

    // ---- option fields (defaults from VGI_LAYER_OPTIONS, set by the constructor) ----
    VGI_LAYER_OWN_OPTIONS(GIS_OPTION_FIELD)

    // ---- writing state ----
    int32_t shpUID = 0;
    std::vector<TGIS_Shape*> shpSpolygon;
    std::vector<int32_t> shpSvnorenie;
    std::vector<int32_t> shpSporadie;
    // Private work layer of the polygon writer: polygons only, every dimension.
    std::unique_ptr<TGIS_LayerVector> shpSLayer;

    // Opens vgiFile on the path for reading in the layer's code page; a leading UTF-8 byte-order
    // mark is skipped and the file then decoded as UTF-8.
    void openVgiFile();
    // Back to the first line of vgiFile.
    void rewindVgiFile();
    // Raises the reader's error for the line being read.
    [[noreturn]] void failAtLine() const;
    // Message of a file the reader cannot take, with "%s" (the path) and "%d" (the line).
    static const QString msgBadObject;

    friend class VgiShapeWriter;

private:
    // Empties the working lists and their counters (constructor and Initialize).
    void clearWorkingLists();
    // Sets the options to their defaults; with onlyInitialize, only those Initialize resets.
    void applyOptionDefaults(bool onlyInitialize);
    // Both passes of the reader over vgiFile, then the release of the working objects.
    void readVgiFile();
    // Counts a line read and raises the busy event at lines 1, 101, 201, ...
    void countLine() {
        if (++vgiLineNo % 100 == 1)
            raiseLineBusy();
    }
    void raiseLineBusy();
    struct ReadingGuard;
    // ImportLayer's steps: collect the keys, sort them, write the objects.
    struct ImportRun;
};

namespace vgi::layer {
// Registers the layer class with the kit's registry as "DK-VGI" (".VGI") and "DK-VKM" (".VKM").
// Call after giskit::moduleStart and vgi::moduleStart; nested starts count.
void moduleStart();
void moduleEnd();
} // namespace vgi::layer
