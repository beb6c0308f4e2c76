/*
 * Gives a layer its name and caption from its path, resolves the input and output code pages (0
 * means the system code page) and applies the layer's configuration before its file is read. Open
 * runs ReadConfig and then setUp once. The busy helpers send progress first to the viewer and then
 * to the layer's own BusyEvent. TGIS_BusySave pairs one prepare with one release for an export.
 */
#include "giskit/gis_layer.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_utils.h"

#include <QFileInfo>

TGIS_Layer::TGIS_Layer() {
    // Goes through setCodePage so the forced value and the modified flag start in step with the
    // code page, not only FCodePage.
    setCodePage(0);
}

TGIS_Layer::~TGIS_Layer() = default;

void TGIS_Layer::setPath(const QString& path) {
    FPath = path;
    // An empty path keeps the current Name. Otherwise the complete base name drops only the last
    // suffix, so "a.b.shp" gives "a.b".
    if (!path.isEmpty())
        Name = QFileInfo(path).completeBaseName();
    // A caption that is already set is kept, so after setPath("roads.shp") on a new layer both
    // Name and Caption are "roads", but a later setPath leaves that caption as it is.
    if (Caption.isEmpty())
        Caption = Name;
}

QString TGIS_Layer::GetPathAbsolute() const {
    return ::GetPathAbsolute(QString(), FPath);
}

int TGIS_Layer::CodePage() const {
    // A stored 0 is resolved on every read, so the result follows the system code page and is
    // never itself 0.
    return FCodePage != 0 ? FCodePage : GisSystemCodePage();
}

void TGIS_Layer::setCodePage(int value) {
    FCodePage = value;
    FCodePageForced = value;
    FCodePageModified = true;
}

int32_t TGIS_Layer::fget_OutCodePage() const {
    return FOutCodePage != 0 ? FOutCodePage : GisSystemCodePage();
}

void TGIS_Layer::fset_OutCodePage(int32_t value) {
    FOutCodePage = value;
    FOutCodePageForced = value;
}

// Without UseConfig neither the file nor the options in Config are applied. With it, the options
// are applied even when no file was found, from whatever Config already holds.
void TGIS_Layer::ReadConfig() {
    if (!UseConfig)
        return;
    const QString name =
        ConfigName.isEmpty() && !FPath.isEmpty() ? FPath + QStringLiteral(".ini") : ConfigName;
    if (!name.isEmpty() && QFileInfo::exists(name))
        Config.load(name);
    applyConfigOptions(Config);
}

void TGIS_Layer::applyConfigOptions(const TGIS_Config& cfg) {
    // The key "CodePage" sets the output code page as well as the input code page.
    setCodePage(cfg.ReadInteger(QStringLiteral("CodePage"), CodePage()));
    // Overwrites the forced value that setCodePage just set: it keeps the key's raw value, or 0
    // when the key is absent. So FCodePage keeps the current page while the forced value shows
    // that nothing was configured.
    FCodePageForced = cfg.ReadInteger(QStringLiteral("CodePage"), 0);
    fset_OutCodePage(cfg.ReadInteger(QStringLiteral("CodePage"), CodePage()));
    FOutCodePageForced = cfg.ReadInteger(QStringLiteral("CodePage"), 0);
    // Every configuration read resets the selection mode to 0; no key restores it.
    FForceExportVyber = 0;

    Caption = cfg.ReadString(QStringLiteral("Caption"), Caption);
    Comments = cfg.ReadString(QStringLiteral("Comments"), Comments);
    Active = cfg.ReadBoolean(QStringLiteral("Active"), Active);
    // Each key falls back to the current value, so a missing key leaves that member unchanged.
    Transparency = cfg.ReadInteger(QStringLiteral("Transparency"), Transparency);
}

void TGIS_Layer::Open() {
    if (opened_)
        return;
    // The configuration beside the file is read here, not only at construction: a layer made by
    // the registry gets its path after its constructor ran.
    ReadConfig();
    setUp();
    opened_ = true;
}

void TGIS_Layer::RaiseBusyPrepare(TGIS_Layer* sender, const QString& text) {
    if (Viewer)
        Viewer->BusyPrepare(sender, text);
}

bool TGIS_Layer::RaiseBusyShake(TGIS_Layer* sender, int64_t pos, int64_t end) {
    // The viewer answers first, and its answer is passed on to BusyEvent together with the same
    // position and end.
    bool abort = false;
    if (Viewer)
        abort = Viewer->BusyShake(sender, pos, end);
    if (BusyEvent)
        BusyEvent(sender, pos, end, abort);
    return abort;
}

void TGIS_Layer::RaiseBusyRelease(TGIS_Layer* sender) {
    if (Viewer)
        Viewer->BusyRelease(sender);
}

// Unlike RaiseBusyShake, the viewer is not asked; with no BusyEvent the answer is always false.
bool TGIS_Layer::RaiseBusyEvent(TGIS_Layer* sender, int64_t pos, int64_t end) {
    bool abort = false;
    if (BusyEvent)
        BusyEvent(sender, pos, end, abort);
    return abort;
}

TGIS_BusySave::TGIS_BusySave(TGIS_Layer& source, const QString& targetName) : source_(source) {
    // The source layer is both the sender and the layer made busy. Its viewer, if any, receives
    // the saving text for the target name.
    source_.RaiseBusyPrepare(&source_, GisFormatText(GIS_RS_BUSY_SAVE, targetName));
}

TGIS_BusySave::~TGIS_BusySave() {
    source_.RaiseBusyRelease(&source_);
}
