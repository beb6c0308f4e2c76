/*
 * Sets up the VGI layer's options, opens and reads its exchange file into shapes, and offers the
 * same reading over a caller's stream. setUp opens the file, skipping a UTF-8 byte-order mark,
 * then readVgiFile hides the "$" columns, creates the topology and runs a VgiReader that
 * makeReader wires to the layer's line reading and integer conversion through lambdas. A
 * ReadingGuard brackets each reading, so the busy events pair up and the stream and topology are
 * released even when the reader throws. The reader works on the layer's ReadState rs.
 */
#include "vgi/layer/gis_layer_vgi.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"
#include "vgi/model/vgi_text.h"

#include <QFile>
#include <QFileInfo>
#include <string_view>
#include <type_traits>

const QString TGIS_LayerVGI::fileInfoText =
    QStringLiteral("formát výmenných grafických informácií (VGI/VKM)");
const QString TGIS_LayerVGI::msgBadObject = QStringLiteral("chybný objekt, súbor %s, riadok %d");

TGIS_LayerVGI::TGIS_LayerVGI() {
    addSubType(TGIS_LayerSubType::Persistent);
    addSubType(TGIS_LayerSubType::Exportable);
    addSubType(TGIS_LayerSubType::InMemory);
    UseConfig = true;
    ReadConfig();
    clearWorkingLists();
    rs.pocetPolygonov = 0;
    pocetZnaciek = 0;
    pocetTextov = 0;
    pocetPolygonovychBodov = 0;
    rs.hlavnypolygon = 0;
    rs.spracujTextyaZnacky = 0;
    rs.spracujLinie = 0;
    shpSpolygon.clear();
    shpSvnorenie.clear();
    shpSporadie.clear();
    // With onlyInitialize false every option of VGI_LAYER_OPTIONS takes its default, the ones
    // Initialize leaves alone included.
    applyOptionDefaults(false);
    // Private work layer of the polygon writer, created once per layer.
    shpSLayer = std::make_unique<TGIS_LayerVector>();
    shpSLayer->SupportedShapes = {TGIS_ShapeType::Polygon};
    shpSLayer->SupportedDimensions = {TGIS_DimensionType::Unknown, TGIS_DimensionType::XY,
                                      TGIS_DimensionType::XYZ, TGIS_DimensionType::XYM,
                                      TGIS_DimensionType::XYZM};
}

TGIS_LayerVGI::~TGIS_LayerVGI() = default;

namespace {

// The options the reader reads (makeReader hands them over); every other one is the writer's.
constexpr uint8_t optionUse(std::string_view name) {
    // For example "ZapisAtributy" gives UsedByWriter (2), and "HladinaExport" gives both flags
    // (3).
    if (name == "NacitajZoznamBodov")
        return TGIS_LayerVGI::UsedByReader;
    if (name == "HladinaExport") // the layer mapping at object end reads it too
        return TGIS_LayerVGI::UsedByReader | TGIS_LayerVGI::UsedByWriter;
    return TGIS_LayerVGI::UsedByWriter;
}

} // namespace

// Each row of VGI_LAYER_OPTIONS becomes one OptionInfo: the name by stringizing, the default as a
// double, whole from std::is_integral_v (true for bool and int32_t, false for MinimalnaVymera's
// double). The captureless lambdas convert to the get and set function pointers. The static list
// is built on the first call and shared afterwards.
const std::vector<TGIS_LayerVGI::OptionInfo>& TGIS_LayerVGI::options() {
#define VGI_OPTION_INFO(prop, field, type, def, init)                                                        \
    OptionInfo{#prop,                                                                                        \
               double(def),                                                                                  \
               std::is_integral_v<type>,                                                                     \
               init,                                                                                         \
               optionUse(#prop),                                                                             \
               [](const TGIS_LayerVGI& l) { return double(l.prop()); },                                      \
               [](TGIS_LayerVGI& l, double v) { l.set##prop(type(v)); }},
    static const std::vector<OptionInfo> list{VGI_LAYER_OPTIONS(VGI_OPTION_INFO)};
#undef VGI_OPTION_INFO
    return list;
}

void TGIS_LayerVGI::applyOptionDefaults(bool onlyInitialize) {
    // With onlyInitialize, NacitajZoznamBodov (reset flag true) goes back to false, while
    // ForceExportAde (flag false) keeps its value.
    for (const OptionInfo& o : options())
        if (!onlyInitialize || o.resetByInitialize)
            o.set(*this, o.defaultValue);
}

void TGIS_LayerVGI::clearWorkingLists() {
    rs.pocetPolygonovBody.clear();
    rs.zoznamBodov.clear();
    rs.zoznamZnaciek.clear();
    rs.znackyKluce.clear();
    zoznamPolygon.clear();
    rs.zoznamText.clear();
    rs.zoznamTHMbody.clear();
    // Each list is emptied together with its counter, since the accessors report only as many
    // entries as the counters say.
    rs.zoznamTHMbodyPocet = 0;
    rs.zoznamZBPPbody.clear();
    rs.zoznamZBPPbodyPocet = 0;
    rs.zoznamZBPPtexty.clear();
    rs.zoznamZBPPtextyPocet = 0;
}

// Unlike the constructor it does not call ReadConfig and does not reset the polygon counters, but
// it empties the attribute list and its count.
void TGIS_LayerVGI::Initialize() {
    addSubType(TGIS_LayerSubType::Persistent);
    addSubType(TGIS_LayerSubType::Exportable);
    addSubType(TGIS_LayerSubType::InMemory);
    clearWorkingLists();
    zoznamAtributov.clear();
    pocetAtributov = 0;
    pocetZnaciek = 0;
    pocetTextov = 0;
    applyOptionDefaults(true);
}

void TGIS_LayerVGI::openVgiFile() {
    vgiFile = std::make_unique<TGIS_BufferedFileStream>(getPath(), TGIS_StreamMode::Read, CodePage());
    vgiFileStart = 0;
    QFile probe(getPath());
    // A separate QFile probes the first three bytes. The UTF-8 byte-order mark EF BB BF switches
    // the stream to code page 65001 and moves the start of the lines past those three bytes.
    if (probe.open(QIODevice::ReadOnly) && probe.read(3) == QByteArray("\xEF\xBB\xBF", 3)) {
        vgiFile->setCodePage(65001);
        vgiFileStart = 3;
    }
    vgiFile->setPosition(vgiFileStart);
    // The size is taken once here, for the busy events of the reading.
    vgiFileSize = vgiFile->Size();
}

void TGIS_LayerVGI::rewindVgiFile() {
    vgiFile->setPosition(vgiFileStart);
}

void TGIS_LayerVGI::failAtLine() const {
    throw EGIS_Exception(msgBadObject, getPath(), vgiLineNo);
}

void TGIS_LayerVGI::setUp() {
    // The base set-up runs first, and the previous-object flag is cleared before any reading. With
    // an empty path nothing is opened or read, but FileInfo is still set.
    TGIS_LayerVector::setUp();
    rs.PouziPredoslyObjekt = false;
    if (!getPath().isEmpty()) {
        openVgiFile();
        readVgiFile();
    }
    if (QFileInfo::exists(getPath()))
        FAge = QFileInfo(getPath()).lastModified().toMSecsSinceEpoch();
    FileInfo = fileInfoText;
}

// The busy state of one reading, and the release of its working objects on every way out, an
// error included.
struct TGIS_LayerVGI::ReadingGuard {
    TGIS_LayerVGI& layer;
    explicit ReadingGuard(TGIS_LayerVGI& l) : layer(l) {
        layer.RaiseBusyPrepare(&layer, GisFormatText(GIS_RS_BUSY_DATA_LOAD, layer.Name));
    }
    // The order matters: readLooksUtf8 asks the stream, so it must be taken before
    // vgiFile.reset(). A null stream gives false. The busy release is raised only when a Viewer is
    // attached.
    ~ReadingGuard() {
        layer.topologyVGI.reset();
        layer.FIsModified = false;
        if (layer.Viewer)
            layer.RaiseBusyRelease(&layer);
        layer.readLooksUtf8 = layer.vgiFile && layer.vgiFile->looksUtf8();
        layer.vgiFile.reset();
    }
};

// The lambdas capture this, so the reader must not outlive the layer. The plain-line road and the
// error-code pointer are handed over only when vgiTuning enables them. The option values are
// copied now, so later changes to the layer's options do not reach this reader.
vgi::layer::VgiReader TGIS_LayerVGI::makeReader() {
    vgi::layer::ReaderServices svc;
    svc.readLine = [this] { return vgiReadLine(); };
    svc.readLineInto = [this](QString& line) { return vgiReadLine(line); };
    svc.skipLinesOutsideStructure = [this] { vgiSkipLinesOutsideStructure(); };
    if (vgiTuning.plainLines)
        svc.readPlainLine = [this](bool& singleQuote) { return vgiReadPlainLine(&singleQuote); };
    svc.eof = [this] { return vgiFile->Eof(); };
    svc.rewind = [this] { rewindVgiFile(); };
    svc.valInt = [this](QStringView s) { return vgiValInt(s); };
    svc.valInt64 = [this](QStringView s) { return vgiValInt64(s); };
    if (vgiTuning.readerDigits)
        svc.valIntErrorCode = &EC;
    svc.setData = [this](int32_t hladina, const QString& layerTxt) { SetData(hladina, layerTxt); };
    vgi::layer::ReadOptions options;
    options.NacitajZoznamBodov = FNacitajZoznamBodov;
    options.HladinaExport = FObjektHladinaExport;
    options.Tuning = vgiTuning;
    return vgi::layer::VgiReader(*this, rs, options, std::move(svc), getPath());
}

void TGIS_LayerVGI::readVgiFile() {
    // The guard is declared first, so its destructor runs after read(), whether read() returns or
    // throws.
    ReadingGuard guard(*this);
    doColumns();
    topologyVGI = std::make_unique<TGIS_Topology>();
    makeReader().read();
}

void TGIS_LayerVGI::readStream(std::unique_ptr<TGIS_BufferedStream> stream) {
    vgiFile = std::move(stream);
    // A caller's stream is read from its position 0, with no byte-order-mark check.
    vgiFileStart = 0;
    readVgiFile();
    // FileInfo is set only after read() returns; an exception leaves it unchanged.
    FileInfo = fileInfoText;
}

void TGIS_LayerVGI::nacitajTHMbody(const QString& subor) {
    if (!subor.isEmpty()) {
        // The point list is read without a code page of its own: the system's.
        vgiFile = std::make_unique<TGIS_BufferedFileStream>(subor, TGIS_StreamMode::Read);
        vgiFileStart = 0;
        // The stream built here is moved into readPointListStream, which puts it back into vgiFile
        // for the reader and the guard.
        readPointListStream(std::move(vgiFile));
    }
    // The age is refreshed even when subor is empty and nothing was read.
    if (QFileInfo::exists(getPath()))
        FAge = QFileInfo(getPath()).lastModified().toMSecsSinceEpoch();
}

void TGIS_LayerVGI::readPointListStream(std::unique_ptr<TGIS_BufferedStream> stream) {
    vgiFile = std::move(stream);
    vgiFileStart = 0;
    // The guard is made after the stream is assigned, so its destructor releases this stream and
    // records its UTF-8 check.
    ReadingGuard guard(*this);
    doColumns();
    makeReader().readPointList();
}

void TGIS_LayerVGI::vzorPridaj(int32_t hladina, const QString& nazov, const QString& obsah) {
    // A fresh reader is built for this one call; it works on the layer's current rs and option
    // values.
    makeReader().vzorPridaj(hladina, nazov, obsah);
}
