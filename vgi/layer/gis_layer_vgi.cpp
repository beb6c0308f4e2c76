#include "vgi/layer/gis_layer_vgi.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"
#include "vgi/model/vgi_text.h"

#include <QFile>
#include <QFileInfo>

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
    pocetPolygonov = 0;
    pocetZnaciek = 0;
    pocetTextov = 0;
    pocetPolygonovychBodov = 0;
    hlavnypolygon = 0;
    spracujTextyaZnacky = 0;
    spracujLinie = 0;
    shpSpolygon.clear();
    shpSvnorenie.clear();
    shpSporadie.clear();
    applyOptionDefaults(false);
    shpSLayer = std::make_unique<TGIS_LayerVector>();
    shpSLayer->SupportedShapes = {TGIS_ShapeType::Polygon};
    shpSLayer->SupportedDimensions = {TGIS_DimensionType::Unknown, TGIS_DimensionType::XY,
                                      TGIS_DimensionType::XYZ, TGIS_DimensionType::XYM,
                                      TGIS_DimensionType::XYZM};
}

TGIS_LayerVGI::~TGIS_LayerVGI() = default;

const std::vector<TGIS_LayerVGI::OptionInfo>& TGIS_LayerVGI::options() {
#define VGI_OPTION_INFO(prop, field, type, def, init)                                                        \
    OptionInfo{#prop, double(def), init, [](const TGIS_LayerVGI& l) { return double(l.prop()); },            \
               [](TGIS_LayerVGI& l, double v) { l.set##prop(type(v)); }},
    static const std::vector<OptionInfo> list{VGI_LAYER_OPTIONS(VGI_OPTION_INFO)};
#undef VGI_OPTION_INFO
    return list;
}

void TGIS_LayerVGI::applyOptionDefaults(bool onlyInitialize) {
    for (const OptionInfo& o : options())
        if (!onlyInitialize || o.resetByInitialize)
            o.set(*this, o.defaultValue);
}

void TGIS_LayerVGI::clearWorkingLists() {
    pocetPolygonovBody.clear();
    zoznamBodov.clear();
    zoznamZnaciek.clear();
    zoznamPolygon.clear();
    zoznamText.clear();
    zoznamTHMbody.clear();
    zoznamTHMbodyPocet = 0;
    zoznamZBPPbody.clear();
    zoznamZBPPbodyPocet = 0;
    zoznamZBPPtexty.clear();
    zoznamZBPPtextyPocet = 0;
}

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
    if (probe.open(QIODevice::ReadOnly) && probe.read(3) == QByteArray("\xEF\xBB\xBF", 3)) {
        vgiFile->setCodePage(65001);
        vgiFileStart = 3;
    }
    vgiFile->setPosition(vgiFileStart);
}

void TGIS_LayerVGI::rewindVgiFile() {
    vgiFile->setPosition(vgiFileStart);
}

void TGIS_LayerVGI::failAtLine() const {
    throw EGIS_Exception(msgBadObject, getPath(), vgiLineNo);
}

void TGIS_LayerVGI::setUp() {
    TGIS_LayerVector::setUp();
    PouziPredoslyObjekt = false;
    if (!getPath().isEmpty())
        openWithoutObjects();
    if (QFileInfo::exists(getPath()))
        FAge = QFileInfo(getPath()).lastModified().toMSecsSinceEpoch();
    FileInfo = fileInfoText;
}

void TGIS_LayerVGI::openWithoutObjects() {
    openVgiFile();
    RaiseBusyPrepare(this, GisFormatText(GIS_RS_BUSY_DATA_LOAD, Name));
    struct Release {
        TGIS_LayerVGI* layer;
        ~Release() {
            layer->topologyVGI.reset();
            layer->FIsModified = false;
            layer->RaiseBusyRelease(layer);
            layer->vgiFile.reset();
        }
    } release{this};
    doColumns();
    vgiLineCount = 0;
    vgiLineNo = 0;
    // Lines that carry no object are taken: blank lines, comments and the header records. Any
    // other line needs the object reader and is refused with its line number rather than dropped.
    while (!vgiFile->Eof()) {
        const QString line = vgi::trimControl(vgiReadLine());
        if (line.isEmpty())
            continue;
        const QChar letter = line.size() > 1 && line[0] == QLatin1Char('&') ? line[1].toUpper() : QChar();
        if (letter == QLatin1Char('*') || letter == QLatin1Char('V') || letter == QLatin1Char('R') ||
            letter == QLatin1Char('C') || letter == QLatin1Char('B') || letter == QLatin1Char('K'))
            continue;
        failAtLine();
    }
    vgiLineCount = vgiLineNo;
}
