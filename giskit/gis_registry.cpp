/*
 * Keeps every layer registration in one vector, in the order RegisterLayer adds them, and answers
 * each look-up by a linear scan. Extensions are compared after both sides are upper-cased and
 * given a leading dot, so the first registration whose extension matches wins and later duplicates
 * are never found. GisCreateLayer joins the extension look-up to the factory call. The finders
 * return pointers into the vector, so a later RegisterLayer that grows it, or GisUnregisterAll,
 * invalidates them.
 */
#include "giskit/gis_registry.h"

#include <QFileInfo>

namespace {

// A function-local static, built on the first call, so registrations made during other static
// initialization find it ready.
std::vector<TGIS_RegisteredLayer>& registry() {
    static std::vector<TGIS_RegisteredLayer> list;
    return list;
}

// " vgi " becomes ".VGI", and an empty text stays empty rather than becoming a lone dot.
QString normalizedExtension(const QString& ext) {
    QString e = ext.trimmed().toUpper();
    if (!e.isEmpty() && !e.startsWith(QLatin1Char('.')))
        e.prepend(QLatin1Char('.'));
    return e;
}

} // namespace

void RegisterLayer(const QString& name, const QString& description, TGIS_LayerFactory factory,
                   const QString& extension, TGIS_RegisteredLayerType layerType,
                   TGIS_RegisteredFormatType formatType, uint8_t operations, bool final) {
    TGIS_RegisteredLayer r;
    r.Name = name;
    r.Description = description;
    r.Extension = extension;
    r.Factory = std::move(factory);
    r.LayerType = layerType;
    r.FormatType = formatType;
    r.Operations = operations;
    r.Final = final;
    registry().push_back(std::move(r));
}

const TGIS_RegisteredLayer* GisFindLayerClass(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return nullptr;
    const QString ext = normalizedExtension(suffix);
    for (const auto& r : registry())
        if (normalizedExtension(r.Extension) == ext)
            return &r;
    return nullptr;
}

std::unique_ptr<TGIS_Layer> GisCreateLayer(const QString& path) {
    const TGIS_RegisteredLayer* r = GisFindLayerClass(path);
    if (!r || !r->Factory)
        return nullptr;
    std::unique_ptr<TGIS_Layer> layer = r->Factory();
    if (layer)
        layer->setPath(path);
    return layer;
}

QStringList GisRegisteredExtensions() {
    QStringList l;
    for (const auto& r : registry())
        l << r.Extension;
    return l;
}

const std::vector<TGIS_RegisteredLayer>& GisRegisteredLayers() {
    return registry();
}

const TGIS_RegisteredLayer* GisFindLayerByName(const QString& name) {
    for (const auto& r : registry())
        if (r.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

// Bits are read in a fixed order and unknown bits are ignored: 5 gives "read, create", and 0 gives
// an empty text.
QString GisOperationsText(uint8_t operations) {
    static const std::pair<uint8_t, const char*> names[] = {{TGIS_OperationRead, "read"},
                                                            {TGIS_OperationWrite, "write"},
                                                            {TGIS_OperationCreate, "create"},
                                                            {TGIS_OperationMerge, "merge"},
                                                            {TGIS_OperationAppend, "append"}};
    QStringList words;
    for (const auto& [bit, word] : names)
        if (operations & bit)
            words << QLatin1String(word);
    return words.join(QLatin1String(", "));
}

void GisUnregisterAll() {
    registry().clear();
}
