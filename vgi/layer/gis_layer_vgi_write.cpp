// The VGI export driver: one sort key per shape, sorted once, objects written in key order into a
// temporary file that replaces the old file only when it is complete (the old one becomes the
// backup). A failure, a stop or a write error leaves the old file and its backup as they were.
#include "giskit/gis_file_commit.h"
#include "giskit/gis_resource.h"
#include "giskit/gis_scope.h"
#include "giskit/gis_utils.h"
#include "giskit/gis_value_range.h"
#include "vgi/layer/gis_layer_vgi_writer.h"
#include "vgi/model/vgi_module.h"
#include "vgi/model/vgi_shape_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

using namespace vgi;

namespace {

// The same file: the same inode when both exist, else the same normalised absolute path.
bool sameFile(const QString& a, const QString& b) {
    std::error_code ec;
    const std::filesystem::path pa(a.toStdString()), pb(b.toStdString());
    if (std::filesystem::exists(pa, ec) && std::filesystem::exists(pb, ec))
        return std::filesystem::equivalent(pa, pb, ec);
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// Asks for a shape's memory (the object and the values kept after it) ahead of its use: the export
// walks every shape twice, each time too far from the last walk for the caches to hold it.
void prefetchShape(const TGIS_Shape* s) {
    const char* p = reinterpret_cast<const char*>(s);
    for (size_t at = 0; at < sizeof(TGIS_Shape) + 256; at += 64)
        __builtin_prefetch(p + at);
}

constexpr size_t kAhead = 8;

// In the walk over the selection, at shape i: the shape kAhead places on.
void prefetchAhead(const std::vector<TGIS_Shape*>& shapes, size_t i) {
    if (i + kAhead < shapes.size())
        prefetchShape(shapes[i + kAhead]);
}

// In the walk over the sorted keys, at key m of count: the shape kAhead keys on, and half way the
// first part of the shape asked for before, which is at hand by then.
void prefetchAhead(TGIS_LayerVector& layer, const Entity_List& list, size_t m, size_t count) {
    if (m + kAhead < count) {
        if (const TGIS_Shape* next = layer.GetShape(list.Entities[m + kAhead].UID))
            prefetchShape(next);
    }
    if (m + kAhead / 2 < count) {
        const TGIS_Shape* near = layer.GetShape(list.Entities[m + kAhead / 2].UID);
        if (near && near->GetNumParts() > 0)
            __builtin_prefetch(near->Parts()[0].address());
    }
}

// The shapes of one written object whose own numbers differ: those among them whose number was
// split landed in the object of another number.
class MergeCounter {
public:
    using Numbers = std::unordered_map<int64_t, std::pair<int32_t, int64_t>>; // uid: territory, number
    explicit MergeCounter(const Numbers& splitFrom) : splitFrom_(splitFrom) {}
    void add(const TVastorObjektEntity& k) {
        const auto it = splitFrom_.find(k.UID);
        const std::pair<int32_t, int64_t> own =
            it == splitFrom_.end() ? std::pair{k.Kataster, k.Cislo} : it->second;
        if (it != splitFrom_.end())
            ++split_;
        if (shapes_++ == 0)
            first_ = own;
        else if (own != first_)
            mixed_ = true;
    }
    // The split shapes of the object that just ended when it held more than one number.
    int64_t endObject() {
        const int64_t merged = mixed_ ? split_ : 0;
        shapes_ = split_ = 0;
        mixed_ = false;
        return merged;
    }

private:
    const Numbers& splitFrom_;
    std::pair<int32_t, int64_t> first_{};
    int64_t shapes_ = 0;
    int64_t split_ = 0;
    bool mixed_ = false;
};

// Puts the complete new file target in place of path; the old file becomes the backup. A failed
// rename leaves the old file under its own name and raises.
TGIS_Extent writtenExtent(const TGIS_Extent& a, const TGIS_Extent& b) {
    const TGIS_Extent r{std::max(a.XMin, b.XMin), std::max(a.YMin, b.YMin), std::min(a.XMax, b.XMax),
                        std::min(a.YMax, b.YMax)};
    const bool valid = a.XMin <= a.XMax && a.YMin <= a.YMax && b.XMin <= b.XMax && b.YMin <= b.YMax;
    if (!valid || r.XMin > r.XMax || r.YMin > r.YMax)
        return {};
    return r;
}

// The header's numbers are whole: an extent beyond 64 bits is refused, naming the first shape of
// the selection with a coordinate out there (the header names the extent when none is found).
void refuseExtentBeyond(const QString& path, const TGIS_Extent& e, TGIS_LayerVector& source,
                        const TGIS_Extent& extent, const QString& scope) {
    if (gisFitsInt64(e.XMin) && gisFitsInt64(e.YMin) && gisFitsInt64(e.XMax) && gisFitsInt64(e.YMax))
        return;
    for (TGIS_Shape* s : source.Loop(extent, scope))
        for (int32_t part = 0; part < s->GetNumParts(); ++part)
            for (int32_t i = 0; i < s->GetPartSize(part); ++i) {
                const TGIS_Point3D p = s->GetPoint3D(part, i);
                if (!gisFitsInt64(p.X))
                    GisRaiseValueRange(path, s->Uid(), QStringLiteral("súradnica X"), p.X);
                if (!gisFitsInt64(p.Y))
                    GisRaiseValueRange(path, s->Uid(), QStringLiteral("súradnica Y"), p.Y);
            }
}

} // namespace

void TGIS_LayerVGI::SaveData() {
    TGIS_LayerVector::SaveData();
    if (Items() > 0)
        ImportLayer(this, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
}

void TGIS_LayerVGI::Build(const QString& _path, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                          TGIS_DimensionType _dim) {
    TGIS_LayerVector::Build(_path, _extent, _type, _dim);
    ImportLayer(this, GisWholeWorld(), TGIS_ShapeType::Unknown, QString(), false);
}

// One export's working state: the source and its selection, the output, the key list and what
// the report counts; collect and write are ImportLayer's two walks.
struct TGIS_LayerVGI::ImportRun {
    TGIS_LayerVGI& self;
    TGIS_LayerVector& source;
    const TGIS_Extent& extent;
    TGIS_ShapeType type;
    const QString& scope;
    bool truncated;
    TGIS_Stream& file;
    Entity_List& list;
    const int64_t end;
    bool stop = false;
    bool empty = true;
    TGIS_ImportReport report{};
    VgiWriteReport written{};
    // P4 and P5 of each record by uid, for the writer of the whole shapes (a cut shape is read
    // again).
    std::vector<std::pair<int32_t, int32_t>> p45{};
    // The number each shape holds, for the shapes whose key holds another one (a parcel number
    // of 100000 or more split into territory and number): by uid.
    MergeCounter::Numbers splitFrom{};

    // The shape to write: the shape itself or its part in the extent; none when unusable.
    TGIS_Shape* usable(TGIS_Shape* s, std::unique_ptr<TGIS_Shape>& cut) const {
        if (!s)
            return nullptr;
        TGIS_Shape* t = s;
        if (truncated) {
            cut = s->GetIntersection(extent);
            t = cut.get();
        }
        if (!t || t->IsDeleted() || (type != TGIS_ShapeType::Unknown && t->ShapeType() != type))
            return nullptr;
        return t;
    }
    // Uids of at least 1: no more keys than the last uid.
    bool uidsIndexable() const { return end > 0 && end < (int64_t(1) << 26); }

    void collect();
    void sort();
    void write();
};

void TGIS_LayerVGI::ImportRun::collect() {
    list.DeleteData();
    list.Sorted = false;
    if (uidsIndexable())
        list.Entities.reserve(size_t(end));
    self.FCisloDieluMax = 0;
    if (!truncated && uidsIndexable())
        p45.resize(size_t(end) + 1);
    // The layer's fields stay as they are during the loop, but for what a busy event may do: the
    // reader is made again after each.
    std::optional<ShapeDataReader> reader(std::in_place, source);
    int cisloField = source.FindField(QStringLiteral("P_CISLO"));
    int kuField = source.FindField(QStringLiteral("P_KU"));
    const std::vector<TGIS_Shape*> shapes = source.Loop(extent, scope);
    int64_t counter = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        TGIS_Shape* s = shapes[i];
        prefetchAhead(shapes, i);
        TVastorObjektAtributy o;
        bool textEmpty = true;
        reader->readKey(o, *s, textEmpty);
        if (s->Uid() > 0 && size_t(s->Uid()) < p45.size())
            p45[size_t(s->Uid())] = {o.P4, o.P5};
        TVastorObjektEntity k;
        k.Kataster = o.Kataster;
        k.Hladina = o.Hladina;
        k.Kod = o.Kod;
        k.Cislo = o.Cislo;
        k.Cast = int32_t(o.Cast);
        k.Diel = o.Diel;
        k.Z = o.Z;
        k.TypObjektu = o.TypObjektu;
        k.UID = s->Uid();
        if (cisloField >= 0 && kuField >= 0 && s->Layer() == &source) {
            if (const int64_t held = s->GetFieldResolvedInt64(QStringLiteral("P_CISLO"), cisloField);
                held != k.Cislo)
                splitFrom[k.UID] = {s->GetFieldResolvedInt32(QStringLiteral("P_KU"), kuField), held};
        }
        std::unique_ptr<TGIS_Shape> cut;
        if (k.TypObjektu == TTypObjektu::TypObjektuKruznica && textEmpty) {
            if (usable(s, cut))
                ++written.SkippedKind[size_t(k.TypObjektu)];
        } else if (usable(s, cut)) {
            // Uids are unique and at least 1, so no two keys are equal: appending and one
            // sort give the list that sorted insertion would.
            list.Entities.push_back(k);
            empty = false;
        }
        if (counter % 100 == 1) {
            if (self.RaiseBusyShake(&self, s->Uid(), end)) {
                stop = true;
                break;
            }
            reader.emplace(source);
            cisloField = source.FindField(QStringLiteral("P_CISLO"));
            kuField = source.FindField(QStringLiteral("P_KU"));
        }
        ++counter;
    }
}

void TGIS_LayerVGI::ImportRun::sort() {
    // With every uid at least 1 (and uids taking part in the order) no two keys compare equal,
    // so the order is strict and total and any sort gives the one sorted list; SortStrict gives
    // it faster than the list's own quicksort, which stays for the other cases.
    const bool strict =
        !list.MainData && std::all_of(list.Entities.begin(), list.Entities.end(),
                                      [](const TVastorObjektEntity& e) { return e.UID >= 1; });
    if (strict)
        list.SortStrict();
    else
        list.SortEntity();
    list.Sorted = true;
}

void TGIS_LayerVGI::ImportRun::write() {
    self.shpUID = 0;
    TVastorObjektEntity prev;
    prev.Kataster = prev.Hladina = prev.Kod = prev.Cast = -1;
    prev.Cislo = prev.Diel = -1;
    prev.UID = -1;
    bool startFlag = true;
    const int32_t count = stop ? 0 : list.GetNumOfEntities();
    MergeCounter merges(splitFrom);
    for (int32_t m = 0; m < count; ++m) {
        const TVastorObjektEntity& k = list.Entities[size_t(m)];
        const auto kind = k.TypObjektu;
        if (kind != TTypObjektu::TypObjektuPolygon && kind != TTypObjektu::TypObjektuLinia &&
            kind != TTypObjektu::TypObjektuText && kind != TTypObjektu::TypObjektuZnacka) {
            ++written.SkippedKind[size_t(kind)];
            continue;
        }
        TGIS_Shape* s = source.GetShape(k.UID);
        prefetchAhead(source, list, size_t(m), size_t(count));
        if (k.Kataster != prev.Kataster || k.Hladina != prev.Hladina || k.Kod != prev.Kod ||
            k.Cislo != prev.Cislo || k.Cast != prev.Cast || k.Diel != prev.Diel) {
            prev = k;
            startFlag = true;
            written.MergedParcels += merges.endObject();
        }
        std::unique_ptr<TGIS_Shape> cut;
        if (TGIS_Shape* t = usable(s, cut)) {
            const bool wanted = t->ShapeType() == TGIS_ShapeType::Arc ? t->Length() > 0.01
                                : t->ShapeType() == TGIS_ShapeType::Polygon
                                    ? t->Area() > self.FMinimalnaVymera
                                    : true;
            if (wanted) {
                VgiShapeWriter w(self, file, *t, self.FWGSkonverzia, k, startFlag, nullptr);
                if (t == s && k.UID > 0 && size_t(k.UID) < p45.size()) {
                    std::tie(w.objekt.P4, w.objekt.P5) = p45[size_t(k.UID)];
                    w.objektKnown = true;
                }
                w.run();
                ++report.Imported;
                merges.add(k);
            } else {
                ++report.SkippedFilter;
            }
            empty = false;
        }
        if (m % 100 == 1 && self.RaiseBusyShake(&self, s ? s->Uid() : 0, end)) {
            stop = true;
            break;
        }
    }
    written.MergedParcels += merges.endObject();
}

void TGIS_LayerVGI::ImportLayer(TGIS_LayerVector* _layer, const TGIS_Extent& _extent, TGIS_ShapeType _type,
                                const QString& _scope, bool _truncated) {
    if (!_layer || Path().isEmpty())
        return;
    const int64_t end = _layer->GetLastUid();
    RaiseBusyPrepare(this, QString(GIS_RS_BUSY_DATA_LOAD).replace(QLatin1String("%s"), Name));
    struct Release {
        TGIS_LayerVGI* l;
        ~Release() { l->RaiseBusyRelease(l); }
    } release{this};
    if (_layer != this)
        ImportStructure(*_layer);
    PrepareExportFieldNames(32);

    const QString path = Path();
    const bool sameName = _layer == this || (!_layer->Path().isEmpty() && sameFile(path, _layer->Path()));
    const bool append = FFileAdd;
    // A pipe, socket or device is never opened; one export at a time writes the name.
    GisRefuseSpecialOutput(path);
    TGIS_OutputLock lock(path);
    // A new temporary file of a free name: one that is taken (a symlink planted there too) is left.
    const QString target = append ? path : GisFreeTemporaryName(GetTemporaryName(path));
    std::unique_ptr<TGIS_BufferedFileStream> file = std::make_unique<TGIS_BufferedFileStream>(
        target,
        append ? (QFileInfo::exists(path) ? TGIS_StreamMode::Append : TGIS_StreamMode::Create)
               : TGIS_StreamMode::CreateNew,
        0);

    TGIS_ScopeGuard scope(_layer->Scope);
    ImportReport = TGIS_ImportReport{};
    WriteReport = VgiWriteReport{};
    ImportRun run{*this, *_layer, _extent, _type, _scope, _truncated, *file, *gisFileVgi().LayerList, end};
    try {
        if (!append) {
            const TGIS_Extent written = writtenExtent(_layer->Extent(), _extent);
            refuseExtentBeyond(path, written, *_layer, _extent, _scope);
            writeHeader(*file, written);
        }
        scope.clear();
        run.collect();
        run.sort();
        run.write();
        scope.restore();
        if (!append || FFileClose)
            file->WriteLine(QStringLiteral("&K"));
        file->Close();
    } catch (...) {
        scope.restore();
        // No "&K" after an error; the unfinished temporary file goes, the old file stays.
        try {
            file->Close();
        } catch (...) {
        }
        file.reset();
        if (!append)
            QFile::remove(target);
        throw;
    }
    file.reset();
    // The last moment to stop: after the rename the new file is what the target holds.
    if (!run.stop && !append) {
        GisCommitStep("written", path);
        run.stop = RaiseBusyShake(this, -1, -1);
    }
    run.report.Stopped = run.stop;
    if (run.stop)
        run.report.Imported = 0;
    ImportReport = run.report;
    WriteReport = run.written;
    if (append) {
        ImportReport.Written = !run.stop;
        return;
    }
    if (!run.stop && (!run.empty || sameName)) {
        GisReplaceFiles({TGIS_FileReplace{target, path}}, lock);
        GisCommitStep("replaced", path);
        ImportReport.Written = true;
    } else {
        QFile::remove(target);
    }
}
