// Reading a DXF file into the layer: sections, layer table, blocks, and one handler per entity kind
// that builds a kit shape through the object coordinate system and the block-reference matrices.
#include "formats/gis_layer_dxf_read.h"
#include "formats/gis_layer_dxf_spline.h"

#include "giskit/gis_resource.h"
#include "giskit/gis_value_range.h"
#include "platform/core/code_page.h"
#include "vgi/model/vgi_layers.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// ACI palette indexed by colour number; each entry ORs 0xFF000000 into its 24-bit value. style()
// reads it only for indices 1 to 255.
const TGIS_Color GIS_DXF_COLOR[256] = {
#define C(v)                                                                                                 \
    TGIS_Color {                                                                                             \
        0xFF000000u | (v)                                                                                    \
    }
    C(0x000000), C(0xFF0000), C(0xFFFF00), C(0x00FF00), C(0x00FFFF), C(0x0000FF), C(0xFF00FF), C(0xFFFFFF),
    C(0x808080), C(0xC0C0C0), C(0xFF0000), C(0xFF7F7F), C(0xA50000), C(0xA55252), C(0x7F0000), C(0x7F3F3F),
    C(0x4C0000), C(0x4C2626), C(0x260000), C(0x261313), C(0xFF3F00), C(0xFF9F7F), C(0xA52900), C(0xA56752),
    C(0x7F1F00), C(0x7F4F3F), C(0x4C1300), C(0x4C2F26), C(0x260900), C(0x261713), C(0xFF7F00), C(0xFFBF7F),
    C(0xA55200), C(0xA57C52), C(0x7F3F00), C(0x7F5F3F), C(0x4C2600), C(0x4C3926), C(0x261300), C(0x261C13),
    C(0xFFBF00), C(0xFFDF7F), C(0xA57C00), C(0xA59152), C(0x7F5F00), C(0x7F6F3F), C(0x4C3900), C(0x4C4226),
    C(0x261C00), C(0x262113), C(0xFFFF00), C(0xFFFF7F), C(0xA5A500), C(0xA5A552), C(0x7F7F00), C(0x7F7F3F),
    C(0x4C4C00), C(0x4C4C26), C(0x262600), C(0x262613), C(0xBFFF00), C(0xDFFF7F), C(0x7CA500), C(0x91A552),
    C(0x5F7F00), C(0x6F7F3F), C(0x394C00), C(0x424C26), C(0x1C2600), C(0x212613), C(0x7FFF00), C(0xBFFF7F),
    C(0x52A500), C(0x7CA552), C(0x3F7F00), C(0x5F7F3F), C(0x264C00), C(0x394C26), C(0x132600), C(0x1C2613),
    C(0x3FFF00), C(0x9FFF7F), C(0x29A500), C(0x67A552), C(0x1F7F00), C(0x4F7F3F), C(0x134C00), C(0x2F4C26),
    C(0x092600), C(0x172613), C(0x00FF00), C(0x7FFF7F), C(0x00A500), C(0x52A552), C(0x007F00), C(0x3F7F3F),
    C(0x004C00), C(0x264C26), C(0x002600), C(0x132613), C(0x00FF3F), C(0x7FFF9F), C(0x00A529), C(0x52A567),
    C(0x007F1F), C(0x3F7F4F), C(0x004C13), C(0x264C2F), C(0x002609), C(0x132617), C(0x00FF7F), C(0x7FFFBF),
    C(0x00A552), C(0x52A57C), C(0x007F3F), C(0x3F7F5F), C(0x004C26), C(0x264C39), C(0x002613), C(0x13261C),
    C(0x00FFBF), C(0x7FFFDF), C(0x00A57C), C(0x52A591), C(0x007F5F), C(0x3F7F6F), C(0x004C39), C(0x264C42),
    C(0x00261C), C(0x132621), C(0x00FFFF), C(0x7FFFFF), C(0x00A5A5), C(0x52A5A5), C(0x007F7F), C(0x3F7F7F),
    C(0x004C4C), C(0x264C4C), C(0x002626), C(0x132626), C(0x00BFFF), C(0x7FDFFF), C(0x007CA5), C(0x5291A5),
    C(0x005F7F), C(0x3F6F7F), C(0x00394C), C(0x26424C), C(0x001C26), C(0x132126), C(0x007FFF), C(0x7FBFFF),
    C(0x0052A5), C(0x527CA5), C(0x003F7F), C(0x3F5F7F), C(0x00264C), C(0x26394C), C(0x001326), C(0x131C26),
    C(0x003FFF), C(0x7F9FFF), C(0x0029A5), C(0x5267A5), C(0x001F7F), C(0x3F4F7F), C(0x00134C), C(0x262F4C),
    C(0x000926), C(0x131726), C(0x0000FF), C(0x7F7FFF), C(0x0000A5), C(0x5252A5), C(0x00007F), C(0x3F3F7F),
    C(0x00004C), C(0x26264C), C(0x000026), C(0x131326), C(0x3F00FF), C(0x9F7FFF), C(0x2900A5), C(0x6752A5),
    C(0x1F007F), C(0x4F3F7F), C(0x13004C), C(0x2F264C), C(0x090026), C(0x171326), C(0x7F00FF), C(0xBF7FFF),
    C(0x5200A5), C(0x7C52A5), C(0x3F007F), C(0x5F3F7F), C(0x26004C), C(0x39264C), C(0x130026), C(0x1C1326),
    C(0xBF00FF), C(0xDF7FFF), C(0x7C00A5), C(0x9152A5), C(0x5F007F), C(0x6F3F7F), C(0x39004C), C(0x42264C),
    C(0x1C0026), C(0x211326), C(0xFF00FF), C(0xFF7FFF), C(0xA500A5), C(0xA552A5), C(0x7F007F), C(0x7F3F7F),
    C(0x4C004C), C(0x4C264C), C(0x260026), C(0x261326), C(0xFF00BF), C(0xFF7FDF), C(0xA5007C), C(0xA55291),
    C(0x7F005F), C(0x7F3F6F), C(0x4C0039), C(0x4C2642), C(0x26001C), C(0x261321), C(0xFF007F), C(0xFF7FBF),
    C(0xA50052), C(0xA5527C), C(0x7F003F), C(0x7F3F5F), C(0x4C0026), C(0x4C2639), C(0x260013), C(0x26131C),
    C(0xFF003F), C(0xFF7F9F), C(0xA50029), C(0xA55267), C(0x7F001F), C(0x7F3F4F), C(0x4C0013), C(0x4C262F),
    C(0x260009), C(0x261317), C(0x333333), C(0x505050), C(0x696969), C(0x828282), C(0xBEBEBE), C(0xFFFFFF),
#undef C
};

namespace dxfread {

// Decodes a text value. Pure ASCII without backslashes is taken as Latin-1 at once, while bytes
// above 127 go through the current code page. Then each \U+ followed by four hex digits becomes
// that single UTF-16 unit, e.g. \U+00E9 becomes one character. An unparsable sequence is left as
// it is, and the search resumes three characters on.
QString DxfImport::str(const TGIS_DxfPair& p) const {
    bool high = false, backslash = false;
    for (int32_t i = 0; i < p.size; ++i) {
        const uint8_t c = uint8_t(p.data[i]);
        if (c > 127) {
            high = true;
            break;
        }
        backslash |= c == '\\';
    }
    if (!high && !backslash)
        return QString::fromLatin1(p.data, p.size);
    QString s = high ? zeq::CodePage::decode(p.bytes(), codePage_) : QString::fromLatin1(p.data, p.size);
    // Characters outside the code page are written as \U+XXXX.
    qsizetype at = s.indexOf(QLatin1String("\\U+"));
    // at + 7 <= size guarantees that all four digits exist; a shorter tail ends the loop.
    while (at >= 0 && at + 7 <= s.size()) {
        bool ok = false;
        const uint cp = s.mid(at + 3, 4).toUInt(&ok, 16);
        if (ok) {
            s.replace(at, 7, QString(QChar(char16_t(cp))));
            at = s.indexOf(QLatin1String("\\U+"), at + 1);
        } else {
            at = s.indexOf(QLatin1String("\\U+"), at + 3);
        }
    }
    return s;
}

// Caches decoded layer names by their raw bytes, so repeated names return copies sharing one
// QString's data, which subLayer's pointer test relies on. The cache is emptied at 4096 entries to
// bound memory, after which fresh texts are made.
QString DxfImport::layerText(const TGIS_DxfPair& p) const {
    const std::string_view raw(p.data, size_t(p.size));
    auto it = layerTexts_.find(raw);
    if (it == layerTexts_.end()) {
        if (layerTexts_.size() >= 4096)
            layerTexts_.clear();
        it = layerTexts_.emplace(std::string(raw), str(p)).first;
    }
    return it->second;
}

const QString& DxfImport::typeText(const QByteArray& type) {
    // Entities of one kind mostly follow each other; the map's nodes stay where they are.
    if (lastTypeText_ != typeTexts_.end() && lastTypeText_->first == type)
        return lastTypeText_->second;
    auto it = typeTexts_.find(type);
    if (it == typeTexts_.end())
        it = typeTexts_.emplace(type, QString::fromLatin1(type)).first;
    lastTypeText_ = it;
    return it->second;
}

TGIS_DxfLayer& DxfImport::subLayer(const QString& name) {
    // Layer names mostly come from layerText and share its few texts' data, so the records of those
    // are found by the data pointer first (a kept text's data cannot belong to another one); std::map
    // keeps its nodes where they are, so the records found can be kept.
    for (const RecentSubLayer& r : recentSubLayers_)
        if (r.name.constData() == name.constData() && r.name.size() == name.size())
            return *r.sub;
    // Slower path: a per-import map from name to the layer's record, filled from getSubLayer on
    // first use.
    TGIS_DxfLayer*& sub = subLayers_[name];
    if (!sub)
        sub = &L.getSubLayer(name);
    // Only the first 16 names seen enter the recent list; later names are still found through the
    // map.
    if (recentSubLayers_.size() < 16)
        recentSubLayers_.push_back({name, sub});
    return *sub;
}

// Reads the pairs after an entity's type up to the next code 0. That pair is pushed back, so the
// caller reads it as the next entity. At the end of the data, the body ends with whatever was
// read.
void DxfImport::readEntityBody(DxfEntity& e) {
    // Each pair is read straight into its place in the list.
    std::vector<TGIS_DxfPair>& pairs = e.pairs;
    pairs.clear();
    for (;;) {
        // An element is added before reading and removed again when its pair turns out to be the
        // end of the data or the next entity.
        TGIS_DxfPair& p = pairs.emplace_back();
        if (!R.next(p)) {
            pairs.pop_back();
            return;
        }
        if (p.code == 0) {
            pairs.pop_back();
            R.pushBack();
            return;
        }
    }
}

// Skips an unknown section; running out of data before ENDSEC raises the file-structure error.
void DxfImport::skipSection() {
    TGIS_DxfPair p;
    while (R.next(p))
        if (p.code == 0 && p.is("ENDSEC"))
            return;
    R.failHere();
}

// Top-level loop: every pair here must have code 0, except code 999 comments, which are skipped.
// Each section goes to its reader, which returns after its ENDSEC. The code page settled while
// reading is stored on the layer at the end.
void DxfImport::run() {
    TGIS_DxfPair p;
    while (R.next(p)) {
        if (p.code == 999)
            continue;
        if (p.code != 0)
            R.fail(p.where);
        if (p.is("EOF"))
            break;
        if (p.is("SECTION")) {
            TGIS_DxfPair name;
            if (!R.next(name))
                R.failHere();
            // Some writers leave a SECTION without a name (and empty, or closed at once) right
            // before EOF: nothing follows it.
            if (name.code == 0 && name.is("EOF"))
                break;
            // A nameless SECTION closed at once is accepted only when EOF follows; otherwise the
            // read fails at the ENDSEC.
            if (name.code == 0 && name.is("ENDSEC")) {
                TGIS_DxfPair end;
                if (R.next(end) && end.code == 0 && end.is("EOF"))
                    break;
                R.fail(name.where);
            }
            // Any other section must be named by a group 2 pair.
            if (name.code != 2)
                R.failHere();
            if (name.is("HEADER"))
                readHeader();
            else if (name.is("TABLES"))
                readTables();
            else if (name.is("BLOCKS"))
                readBlocks();
            else if (name.is("ENTITIES"))
                readEntities();
            else
                skipSection();
            continue;
        }
        // Entities outside a section: SHAPE entities are read, anything else is passed over.
        DxfEntity e;
        e.type = p.bytes();
        e.where = p.where;
        readEntityBody(e);
        if (isType(e.type, "SHAPE"))
            onShape(e);
    }
    L.fileCodePage_ = codePage_;
}

// Reads header variables: a group 9 pair names the variable and the pairs after it give its value.
// Only $DWGCODEPAGE and $ACADVER are used, and only while no code page is forced on the layer.
void DxfImport::readHeader() {
    TGIS_DxfPair p;
    QString var;
    while (R.next(p)) {
        if (p.code == 0) {
            if (p.is("ENDSEC"))
                return;
            R.fail(p.where);
        }
        if (p.code == 9) {
            var = str(p);
            continue;
        }
        // sawCodePage_ is set only by the version branch below, so a $DWGCODEPAGE after a
        // 2007-or-later $ACADVER cannot replace UTF-8.
        if (var == QLatin1String("$DWGCODEPAGE") && p.code == 3 && !sawCodePage_) {
            const QString v = str(p).toUpper();
            int cp = 0;
            // Example: "ANSI_1250" ends in the digits 1250 and selects code page 1250. A name
            // containing UTF and 8 selects 65001. A name without trailing digits gives 0 and
            // leaves the code page unchanged.
            if (v.contains(QLatin1String("UTF")) && v.contains(QLatin1Char('8'))) {
                cp = 65001;
            } else {
                qsizetype i = v.size();
                while (i > 0 && v[i - 1].isDigit())
                    --i;
                cp = v.mid(i).toInt();
            }
            if (L.FCodePageForced == 0 && cp > 0 && zeq::CodePage::isSupported(cp))
                setCodePage(cp);
        } else if (var == QLatin1String("$ACADVER") && p.code == 1) {
            // From AutoCAD 2007 on, texts are UTF-8 whatever the code page says.
            if (L.FCodePageForced == 0 && str(p) >= QLatin1String("AC1021")) {
                // Versions compare as text: "AC1024" >= "AC1021" holds, while "AC1018" does not.
                setCodePage(65001);
                sawCodePage_ = true;
            }
        }
    }
    R.failHere();
}

// Reads table entries. STYLE records map upper-cased style names to font files, and LAYER records
// fill the layer's DXF-layer records; all other entries are read and dropped.
void DxfImport::readTables() {
    TGIS_DxfPair p;
    DxfEntity e;
    while (R.next(p)) {
        if (p.code != 0)
            R.fail(p.where);
        if (p.is("ENDSEC"))
            return;
        e.type = p.bytes();
        readEntityBody(e);
        if (isType(e.type, "STYLE")) {
            QString name, font;
            for (const TGIS_DxfPair& q : e.pairs) {
                if (q.code == 2)
                    name = str(q);
                else if (q.code == 3)
                    font = str(q);
            }
            if (!name.isEmpty())
                L.FStyles[vgi::asciiUpper(name)] = font;
            continue;
        }
        if (!isType(e.type, "LAYER"))
            continue;
        QString name;
        int32_t color = 7;
        int32_t flags = 0;
        QString lineType;
        for (const TGIS_DxfPair& q : e.pairs) {
            if (q.code == 2)
                name = str(q);
            else if (q.code == 62)
                color = q.integer();
            else if (q.code == 70)
                flags = q.integer();
            else if (q.code == 6)
                lineType = str(q);
        }
        if (name.isEmpty())
            continue;
        TGIS_DxfLayer& l = L.getSubLayer(name);
        l.Name = name;
        // Colour 0 becomes 7. A negative colour marks a layer that is off and keeps its magnitude,
        // e.g. -3 gives colour 3 and Hidden. Flag bit 1 (frozen) also hides the layer.
        l.Color = color == 0 ? 7 : std::abs(color);
        l.Hidden = color < 0 || (flags & 1) != 0;
        l.LineType = lineType;
    }
    R.failHere();
}

// Reads each BLOCK header (name and base point) and its entities up to ENDBLK into blocks_, keyed
// by the upper-cased name. SHAPE entities at this level become shapes at once, and other entries
// are skipped.
void DxfImport::readBlocks() {
    TGIS_DxfPair p;
    while (R.next(p)) {
        if (p.code != 0)
            R.fail(p.where);
        if (p.is("ENDSEC"))
            return;
        DxfEntity head;
        head.type = p.bytes();
        head.where = p.where;
        readEntityBody(head);
        if (isType(head.type, "SHAPE")) {
            onShape(head);
            continue;
        }
        if (!isType(head.type, "BLOCK"))
            continue;
        DxfBlock b;
        for (const TGIS_DxfPair& q : head.pairs) {
            if (q.code == 2)
                b.name = str(q);
            else if (q.code == 10)
                b.base.X = q.number;
            else if (q.code == 20)
                b.base.Y = q.number;
            else if (q.code == 30)
                b.base.Z = q.number;
        }
        // The block's entities up to ENDBLK.
        for (;;) {
            if (!R.next(p))
                R.failHere();
            if (p.code != 0)
                R.fail(p.where);
            DxfEntity e;
            e.type = p.bytes();
            e.where = p.where;
            readEntityBody(e);
            if (isType(e.type, "ENDBLK"))
                break;
            // An ENDSEC before ENDBLK leaves the block unterminated and fails the read.
            if (isType(e.type, "ENDSEC"))
                R.fail(p.where);
            b.entities.push_back(std::move(e));
        }
        const QString key = vgi::asciiUpper(b.name);
        // A block without a name is dropped; for duplicate names the first definition is kept.
        if (!key.isEmpty() && !blocks_.count(key))
            blocks_.emplace(key, std::move(b));
    }
    R.failHere();
}

// Streams the ENTITIES section through dispatch, counting every kind read, whether or not it has a
// handler. last points at the previous kind's count entry, since runs of one kind are common and
// map nodes do not move. The counts are added to the layer's totals.
void DxfImport::readEntities() {
    StreamSource src(*this);
    std::map<QByteArray, int> counts;
    std::pair<const QByteArray, int>* last = nullptr;
    while (const DxfEntity* e = src.next()) {
        // currShape is cleared before each entity, so a handler never sees the shape of the entity
        // before it.
        L.currShape = nullptr;
        if (!last || last->first != e->type)
            last = &*counts.try_emplace(e->type, 0).first;
        ++last->second;
        dispatch(*e, src);
    }
    for (const auto& [kind, n] : counts)
        L.entityCounts_[QString::fromLatin1(kind)] += n;
}

// Collects the groups shared by all entity kinds. c.end stops at the first 1001 group, where
// extended data begins, so handlers read only their own groups and readAde starts there. Without a
// 1001 group, c.end is the pair count.
Common DxfImport::common(const DxfEntity& e) const {
    Common c;
    c.end = e.pairs.size();
    for (size_t i = 0; i < e.pairs.size(); ++i) {
        const TGIS_DxfPair& p = e.pairs[i];
        switch (p.code) {
        case 1001:
            c.end = i;
            return c;
        case 8:
            c.layer = layerText(p);
            break;
        case 62:
            c.color = p.integer();
            break;
        case 6:
            c.lineType = str(p);
            break;
        case 5:
            c.handle = str(p);
            break;
        case 210:
            c.extrusion.X = p.number;
            break;
        case 220:
            c.extrusion.Y = p.number;
            break;
        case 230:
            c.extrusion.Z = p.number;
            break;
        default:
            break;
        }
    }
    return c;
}

// Entities on layer "0" inside a block reference take the reference's layer. An entity without a
// layer group is placed on "0".
QString DxfImport::layerOf(const Common& c) const {
    if (c.layer == QLatin1String("0") && !insertLayer_.isEmpty())
        return insertLayer_;
    return c.layer.isEmpty() ? QStringLiteral("0") : c.layer;
}

// Colour 0 (BYBLOCK) takes the reference's colour. 256 (BYLAYER) and values beyond ±255 take the
// layer's colour. Any other negative colour keeps its magnitude: -5 gives 5, while 300 gives the
// layer's colour.
int32_t DxfImport::colorOf(const Common& c) {
    if (c.color == 0)
        return insertColor_;
    if (c.color == 256 || c.color < -255 || c.color > 256)
        return subLayer(layerOf(c)).Color;
    return std::abs(c.color);
}

// Caches M times the object coordinate matrix of the extrusion. It is recomputed only when M or
// the extrusion differs bitwise from the last call, so a run of entities with one extrusion shares
// one product.
const Mat& DxfImport::objectMatrix(const P3& extrusion) {
    auto& c = objectMatrix_;
    if (!c.valid || std::memcmp(&c.m, &M, sizeof(Mat)) != 0 ||
        std::memcmp(&c.extrusion, &extrusion, sizeof(P3)) != 0) {
        c.product = M * ocs(extrusion);
        c.m = M;
        c.extrusion = extrusion;
        c.valid = true;
    }
    return c.product;
}

// Creates a one-part XYZ shape and makes it the layer's currShape, which doZEQ fills with default
// P_ values when zeq is set. The projection lock taken here is released by the Unlock at the end
// of finish.
TGIS_Shape* DxfImport::begin(TGIS_ShapeType type, bool zeq) {
    TGIS_Shape* s = L.CreateShape(type, TGIS_DimensionType::XYZ);
    L.currShape = s;
    s->Lock(TGIS_Lock::Projection);
    s->AddPart();
    if (zeq)
        L.doZEQ();
    return s;
}

// A hidden DXF layer hides the shape. DXF_COLOR takes the prepared text for 0..256 and the plain
// number for any other value. Line, marker and outline colours are set only for 1..255 other than
// 7, so colour 7 keeps the kit's defaults.
void DxfImport::style(TGIS_Shape* s, const Common& c, const QString& layerName) {
    const TGIS_LayerDXF::FieldSlots& f = L.fieldSlots();
    if (subLayer(layerName).Hidden)
        s->setHidden(true);
    if (!c.handle.isEmpty())
        L.putField(s, f.DXF_HANDLE, TGIS_Variant(c.handle));
    const int32_t aci = colorOf(c);
    L.putField(s, f.DXF_COLOR,
               TGIS_Variant(aci >= 0 && aci < 257 ? colorTexts_[size_t(aci)] : QString::number(aci)));
    if (!c.lineType.isEmpty())
        L.putField(s, f.DXF_LINETYPE, TGIS_Variant(c.lineType));
    if (aci >= 1 && aci <= 255 && aci != 7) {
        TGIS_ParamsSection& params = s->Params();
        params.Line.Color = GIS_DXF_COLOR[aci];
        params.Marker.Color = GIS_DXF_COLOR[aci];
        params.Area.OutlineColor = GIS_DXF_COLOR[aci];
    }
}

// Last step of every handler, in order: the layer and type fields, style, a check that every point
// is finite, the elevation from the first point's Z, the ADE data after c.end, then the Unlock
// that ends begin's lock. A non-finite point fails the whole read.
void DxfImport::finish(TGIS_Shape* s, const DxfEntity& e, const Common& c, const QString& layerName) {
    const TGIS_LayerDXF::FieldSlots& f = L.fieldSlots();
    L.putField(s, f.DXF_LAYER, TGIS_Variant(layerName));
    L.putField(s, f.DXF_TYPE, TGIS_Variant(typeText(e.type)));
    style(s, c, layerName);
    // A matrix or an arc can overflow where the file's numbers are finite: such a point is the
    // file's fault, not a shape.
    for (const auto& part : s->Parts())
        for (const P3& p : part)
            if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
                R.fail(e.where);
    if (s->GetNumPoints() > 0)
        L.putField(s, f.DXF_ELEVATION,
                   TGIS_Variant(s->Parts().front().empty() ? 0.0 : s->Parts().front()[0].Z));
    // Only entities with a 1001 group reach readAde.
    if (c.end < e.pairs.size())
        readAde(s, e, c.end);
    s->Unlock();
}

// Gathers the 1000 strings that follow a 1001 "ADE" group; another 1001 application name ends the
// run.
void DxfImport::readAde(TGIS_Shape* s, const DxfEntity& e, size_t from) {
    QStringList items;
    bool inAde = false;
    for (size_t i = from; i < e.pairs.size(); ++i) {
        const TGIS_DxfPair& p = e.pairs[i];
        if (p.code == 1001)
            inAde = p.is("ADE");
        else if (inAde && p.code == 1000)
            items << str(p);
    }
    if (items.isEmpty())
        return;
    // When OnADE is set, it takes all the items and no field is written here.
    if (L.OnADE) {
        L.OnADE(L, *s, items);
        return;
    }
    // Fields that the file names and the layer lacks are added as text fields, up to a limit.
    constexpr int kMaxAddedFields = 256;
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // An item without '=' or starting with it, e.g. "=5", is passed over.
        if (eq <= 0)
            continue;
        const QString name = item.left(eq).trimmed();
        // The kit's own fields (GIS_ computed ones, the reader's DXF_ ones) are not taken from files.
        if (name.isEmpty() || name.startsWith(QLatin1String("GIS_"), Qt::CaseInsensitive) ||
            name.startsWith(QLatin1String("DXF_"), Qt::CaseInsensitive))
            continue;
        int idx = L.FindField(name);
        if (idx < 0) {
            // No new field is added once the layer has 296 fields (256 plus 40); fields that
            // already exist still receive values.
            if (L.Fields() >= kMaxAddedFields + 40)
                continue;
            L.AddFieldInternal(name, TGIS_FieldType::String, 64, 0);
            idx = L.FindField(name);
        }
        try {
            L.putField(s, idx, TGIS_Variant(item.mid(eq + 1)));
        } catch (const EGIS_Exception&) {
            // A value the field cannot hold leaves the field as it was.
        }
    }
}

// Chooses the handler by entity type; kinds without a handler are read and dropped. POLYLINE and
// INSERT also receive the entity source.
void DxfImport::dispatch(const DxfEntity& e, EntitySource& src) {
    const QByteArray& t = e.type;
    if (isType(t, "LINE"))
        onLine(e);
    else if (isType(t, "LWPOLYLINE"))
        onLwPolyline(e);
    else if (isType(t, "POLYLINE"))
        onPolyline(e, src);
    else if (isType(t, "POINT"))
        onPoint(e);
    else if (isType(t, "CIRCLE"))
        onCircle(e);
    else if (isType(t, "ARC"))
        onArc(e);
    else if (isType(t, "ELLIPSE"))
        onEllipse(e);
    else if (isType(t, "SOLID"))
        onSolid(e, false);
    else if (isType(t, "3DFACE"))
        onSolid(e, true);
    else if (isType(t, "TEXT"))
        onText(e, 0);
    else if (isType(t, "MTEXT"))
        onText(e, 1);
    else if (isType(t, "ATTRIB"))
        onText(e, 2);
    else if (isType(t, "SHAPE"))
        onShape(e);
    else if (isType(t, "INSERT"))
        onInsert(e, src);
    else if (isType(t, "HATCH"))
        onHatch(e, false);
    else if (isType(t, "MPOLYGON"))
        onHatch(e, true);
    else if (isType(t, "SPLINE"))
        onSpline(e);
    else if (isType(t, "MLINE"))
        onMline(e);
}

// POINT: the group 10 position goes through M only. Its 40 and 50 groups are stored as P_HEIGHT
// and P_ANGLE.
void DxfImport::onPoint(const DxfEntity& e) {
    const Common c = common(e);
    P3 p;
    double height = 0, angle = 0;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (!setCoord(p, q, 10)) {
            if (q.code == 40)
                height = q.number;
            else if (q.code == 50)
                angle = q.number;
        }
    }
    TGIS_Shape* s = begin(TGIS_ShapeType::Point, true);
    s->AddPoint3D(M.apply(p));
    L.putField(s, L.fieldSlots().P_HEIGHT, TGIS_Variant(height));
    L.putField(s, L.fieldSlots().P_ANGLE, TGIS_Variant(angle));
    finish(s, e, c, layerOf(c));
}

// LINE: endpoints 10 and 11 are in world coordinates, so only M is applied.
void DxfImport::onLine(const DxfEntity& e) {
    const Common c = common(e);
    P3 a, b;
    for (size_t i = 0; i < c.end; ++i)
        if (!setCoord(a, e.pairs[i], 10))
            setCoord(b, e.pairs[i], 11);
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    s->AddPoint3D(M.apply(a));
    s->AddPoint3D(M.apply(b));
    finish(s, e, c, layerOf(c));
}

void DxfImport::onCircle(const DxfEntity& e) {
    const Common c = common(e);
    P3 centre;
    double r = 0;
    for (size_t i = 0; i < c.end; ++i)
        if (!setCoord(centre, e.pairs[i], 10) && e.pairs[i].code == 40)
            r = e.pairs[i].number;
    // The radius is the length of the transformed radius vector, so that rotated and mirrored
    // block references keep it.
    const Mat T = objectMatrix(c.extrusion);
    const P3 m = T.apply(centre);
    const double rho = norm(sub(T.apply(P3{centre.X + r, centre.Y, centre.Z, 0}), m));
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    // 90 points from angle π/2 in steps of 2π/89. Point 0 and point 89 both land at (m.X + rho,
    // m.Y), so the line closes on itself.
    for (int i = 0; i < 90; ++i) {
        const double a = kPi / 2 + i * 2 * kPi / 89;
        s->AddPoint3D(P3{m.X + rho * std::sin(a), m.Y - rho * std::cos(a), m.Z, 0});
    }
    finish(s, e, c, layerOf(c));
}

void DxfImport::onArc(const DxfEntity& e) {
    const Common c = common(e);
    P3 centre;
    double r = 0, a0 = 0, a1 = 360;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(centre, q, 10))
            continue;
        if (q.code == 40)
            r = q.number;
        else if (q.code == 50)
            a0 = q.number;
        else if (q.code == 51)
            a1 = q.number;
    }
    // Example: start 350 and end 10 give fmod(-340, 360) = -340, raised to 20 degrees. Equal
    // angles give 0 and thus a full 360.
    double sweep = std::fmod(a1 - a0, 360.0);
    if (sweep <= 0)
        sweep += 360;
    const Mat T = objectMatrix(c.extrusion);
    // arcSteps gives the number of segments, so n+1 points include both ends. Each point is placed
    // in the object coordinate system and then through M.
    const int n = arcSteps(sweep * kDeg);
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    for (int i = 0; i <= n; ++i) {
        const double t = (a0 + sweep * i / n) * kDeg;
        s->AddPoint3D(T.apply(P3{centre.X + r * std::cos(t), centre.Y + r * std::sin(t), centre.Z, 0}));
    }
    finish(s, e, c, layerOf(c));
}

// ELLIPSE: the centre and major-axis end are used as given, with only M applied. The extrusion
// serves only to find the minor axis, normal × major, scaled by the ratio from group 40.
void DxfImport::onEllipse(const DxfEntity& e) {
    const Common c = common(e);
    P3 centre, major;
    double ratio = 1, t0 = 0, t1 = 2 * kPi;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(centre, q, 10) || setCoord(major, q, 11))
            continue;
        if (q.code == 40)
            ratio = q.number;
        else if (q.code == 41)
            t0 = q.number;
        else if (q.code == 42)
            t1 = q.number;
    }
    double sweep = std::fmod(t1 - t0, 2 * kPi);
    // Parameters are radians; a sweep of almost zero, as from equal start and end, means the whole
    // ellipse.
    if (sweep <= 1e-12)
        sweep += 2 * kPi;
    const P3 n = unit(c.extrusion);
    const P3 mc = cross(n, major);
    const P3 minor{mc.X * ratio, mc.Y * ratio, mc.Z * ratio, 0};
    const int steps = arcSteps(sweep);
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + sweep * i / steps;
        const P3 p{centre.X + major.X * std::cos(t) + minor.X * std::sin(t),
                   centre.Y + major.Y * std::cos(t) + minor.Y * std::sin(t),
                   centre.Z + major.Z * std::cos(t) + minor.Z * std::sin(t), 0};
        s->AddPoint3D(M.apply(p));
    }
    finish(s, e, c, layerOf(c));
}

void DxfImport::onSolid(const DxfEntity& e, bool face) {
    const Common c = common(e);
    P3 p[4];
    for (size_t i = 0; i < c.end; ++i)
        for (int k = 0; k < 4; ++k)
            if (setCoord(p[k], e.pairs[i], 10 + k))
                break;
    // SOLID corners are in drawing order 1, 2, 4, 3 and in the object coordinate system; 3DFACE
    // corners are in order and in world coordinates.
    const Mat T = face ? M : objectMatrix(c.extrusion);
    std::vector<P3> ring =
        face ? std::vector<P3>{p[0], p[1], p[2], p[3]} : std::vector<P3>{p[0], p[1], p[3], p[2]};
    const P3& third = p[2];
    const P3& fourth = p[3];
    // Equal third and fourth corners make a triangle. The duplicate is dropped: index 2 in the
    // SOLID order, index 3 in the 3DFACE order. The ring is then closed by repeating its first
    // point.
    if (third.X == fourth.X && third.Y == fourth.Y && third.Z == fourth.Z)
        ring.erase(ring.begin() + (face ? 3 : 2));
    // Default P_ values are set for SOLID only, not for 3DFACE.
    TGIS_Shape* s = begin(TGIS_ShapeType::Polygon, !face);
    for (const P3& q : ring)
        s->AddPoint3D(T.apply(q));
    s->AddPoint3D(T.apply(ring.front()));
    finish(s, e, c, layerOf(c));
}

void DxfImport::onText(const DxfEntity& e, int kind) {
    // kind: 0 TEXT, 1 MTEXT, 2 ATTRIB.
    L.shpInsertMode = kind == 2;
    const Common c = common(e);
    const QString layerName = layerOf(c);
    // Texts on off or frozen layers make no shape at all.
    if (L.isHiddenShape(layerName)) {
        L.shpInsertMode = false;
        return;
    }
    P3 p10, p11;
    bool has11 = false;
    QString text, head;
    double height = 0, angle = 0;
    int32_t h = 0, v = 0, v74 = -1;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(p10, q, 10))
            continue;
        if (setCoord(p11, q, 11)) {
            has11 = true;
            continue;
        }
        switch (q.code) {
        case 1:
            text = str(q);
            break;
        case 3:
            if (kind == 1)
                head += str(q);
            break;
        case 40:
            height = q.number;
            break;
        case 50:
            angle = q.number;
            break;
        case 72:
            h = q.integer();
            break;
        case 73:
            v = q.integer();
            break;
        case 74:
            v74 = q.integer();
            break;
        default:
            break;
        }
    }
    // MTEXT's group 3 chunks precede its group 1 tail.
    if (kind == 1)
        text = head + text;
    // ATTRIB's group 74, when present, replaces the vertical code taken from group 73.
    if (kind == 2 && v74 >= 0)
        v = v74;
    const QString clean = TGIS_LayerDXF::parse_text(text);
    const int32_t position = TGIS_LayerDXF::get_zeq_position(h, v);
    // TEXT and ATTRIB lie in the object coordinate system and are placed at their alignment point
    // when they are justified; MTEXT is in world coordinates.
    const Mat T = kind == 1 ? M : objectMatrix(c.extrusion);
    // An aligned or fitted text runs from its first alignment point to its second: it begins at
    // the first and takes its angle from the two (its height is group 40, as CAD stores it).
    const bool between =
        kind != 1 && (h == 3 || h == 5) && v == 0 && has11 && (p11.X != p10.X || p11.Y != p10.Y);
    // Example: a first point (0,0) and second (10,10) give 45 degrees.
    if (between)
        angle = std::atan2(p11.Y - p10.Y, p11.X - p10.X) / kDeg;
    // A justified TEXT or ATTRIB with a second point is placed at that point. Otherwise, and for
    // aligned or fitted text, it is placed at group 10.
    const P3 at = T.apply(kind != 1 && (h != 0 || v != 0) && has11 && !between ? p11 : p10);
    const P3 dir = T.applyVector(P3{std::cos(angle * kDeg), std::sin(angle * kDeg), 0, 0});
    // The height is scaled by how far the matrix stretches the unit Y vector: 2.5 inside a
    // reference scaled by 2 gives 5. P_HEIGHT keeps the file's value.
    const double labelHeight = height * norm(T.applyVector(P3{0, 1, 0, 0}));

    const TGIS_LayerDXF::FieldSlots& f = L.fieldSlots();
    TGIS_Shape* s = begin(TGIS_ShapeType::Point, true);
    s->AddPoint3D(at);
    L.putField(s, f.P_TEXT, TGIS_Variant(clean));
    L.putField(s, f.P_ANGLE, TGIS_Variant(angle));
    L.putField(s, f.P_HEIGHT, TGIS_Variant(height));
    L.putField(s, f.P_P5, TGIS_Variant(position));
    L.putField(s, f.P_TEXT, TGIS_Variant(clean));
    L.putField(s, f.P_TYPE, TGIS_Variant(2));
    L.putField(s, f.DXF_LABEL, TGIS_Variant(clean));
    L.putField(s, f.DXF_LABEL_HEIGHT, TGIS_Variant(labelHeight));
    // The label angle follows the transformed direction, so rotated references turn it. P_ANGLE
    // keeps the angle as computed before the matrix.
    L.putField(s, f.DXF_LABEL_ANGLE, TGIS_Variant(std::atan2(dir.Y, dir.X) / kDeg));
    TGIS_LabelPositions positions;
    // A position code of 0 or below leaves the label positions empty.
    if (position > 0)
        positions.insert(TGIS_LabelPosition(position));
    s->Params().Labels.Position = positions;
    finish(s, e, c, layerName);
    // Insert mode ends here only on success; when finish throws, readDxf's catch resets it.
    L.shpInsertMode = false;
}

// SHAPE: a symbol point whose P_SYMBOL is the number taken from its name. The layer name is
// re-encoded into the output code page.
void DxfImport::onShape(const DxfEntity& e) {
    const Common c = common(e);
    P3 p;
    QString name;
    double height = 0, angle = 0;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(p, q, 10))
            continue;
        if (q.code == 2)
            name = str(q);
        else if (q.code == 40)
            height = q.number;
        else if (q.code == 50)
            angle = q.number;
    }
    const QString layerName = L.toOutCodePage(layerOf(c));
    const TGIS_LayerDXF::FieldSlots& f = L.fieldSlots();
    TGIS_Shape* s = begin(TGIS_ShapeType::Point, true);
    L.putField(s, f.P_HEIGHT, TGIS_Variant(height));
    L.putField(s, f.P_ANGLE, TGIS_Variant(angle));
    s->AddPoint3D(objectMatrix(c.extrusion).apply(p));
    L.putField(s, f.P_TEXT, TGIS_Variant(name));
    L.putField(s, f.P_TYPE, TGIS_Variant(3));
    L.putField(s, f.P_SYMBOL, TGIS_Variant(QString::number(TGIS_LayerDXF::shapeSymbolNumber(name))));
    finish(s, e, c, layerName);
    // finish set DXF_ELEVATION from the transformed point; this replaces it with the file's
    // untransformed Z.
    L.putField(s, f.DXF_ELEVATION, TGIS_Variant(p.Z));
}

// Each 10 group starts a control point, and the 20 and 30 groups after it fill that point. A 20 or
// 30 before any 10 is ignored. Fit points work the same way with groups 11, 21 and 31.
void DxfImport::onSpline(const DxfEntity& e) {
    const Common c = common(e);
    Nurbs nurbs;
    std::vector<P3> fit;
    P3 start, end;
    bool hasStart = false, hasEnd = false;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (q.code == 10)
            nurbs.control.push_back(P3{q.number, 0, 0, 0});
        else if (q.code == 20 && !nurbs.control.empty())
            nurbs.control.back().Y = q.number;
        else if (q.code == 30 && !nurbs.control.empty())
            nurbs.control.back().Z = q.number;
        else if (q.code == 11)
            fit.push_back(P3{q.number, 0, 0, 0});
        else if (q.code == 21 && !fit.empty())
            fit.back().Y = q.number;
        else if (q.code == 31 && !fit.empty())
            fit.back().Z = q.number;
        else if (setCoord(start, q, 12))
            hasStart = true;
        else if (setCoord(end, q, 13))
            hasEnd = true;
        else if (q.code == 40)
            nurbs.knots.push_back(q.number);
        else if (q.code == 41)
            nurbs.weights.push_back(q.number);
        else if (q.code == 71)
            nurbs.degree = gisFitsInt32(q.number) ? int(q.number) : 0; // settled to fit the points later
    }
    std::vector<P3> pts;
    // splinePoints turns the control data, or the fit points with the optional start and end
    // tangents (12, 13), into polyline points. The shape gets no default P_ values.
    splinePoints(pts, std::move(nurbs), fit, hasStart ? std::optional(start) : std::nullopt,
                 hasEnd ? std::optional(end) : std::nullopt);
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, false);
    for (const P3& p : pts)
        s->AddPoint3D(M.apply(p));
    finish(s, e, c, layerOf(c));
}

// Vertices come from the 11 groups. Flag bit 2 (closed) repeats the first vertex when there are at
// least two.
void DxfImport::onMline(const DxfEntity& e) {
    const Common c = common(e);
    std::vector<P3> pts;
    int32_t flags = 0;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (q.code == 11)
            pts.push_back(P3{q.number, 0, 0, 0});
        else if (q.code == 21 && !pts.empty())
            pts.back().Y = q.number;
        else if (q.code == 31 && !pts.empty())
            pts.back().Z = q.number;
        else if (q.code == 71)
            flags = q.integer();
    }
    if ((flags & 2) && pts.size() > 1)
        pts.push_back(pts.front());
    TGIS_Shape* s = begin(TGIS_ShapeType::Arc, true);
    for (const P3& p : pts)
        s->AddPoint3D(M.apply(p));
    finish(s, e, c, layerOf(c));
}

} // namespace dxfread

using dxfread::DxfImport;

// Adds the reader's fields, then reads the layer's file when its path names an existing file. An
// empty or missing path leaves the layer empty, and a file that cannot be opened raises the
// file-read error.
void TGIS_LayerDXF::setUp() {
    TGIS_LayerVector::setUp();
    addFields();
    if (FPath.isEmpty() || !QFileInfo::exists(FPath))
        return;
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        throw EGIS_Exception(GIS_RS_ERR_FILEREAD, FPath);
    const QByteArray bytes = file.readAll();
    file.close();
    readDxf(bytes);
}

// Resets everything from the previous read before importing, so each call starts afresh. addFields
// runs here when setUp has not yet filled the field slots.
void TGIS_LayerDXF::readDxf(const QByteArray& bytes) {
    if (slots_.DXF_LAYER < 0)
        addFields();
    clearShapes();
    FLayers.clear();
    FStyles.clear();
    entityCounts_.clear();
    blockCuts_ = {};
    shpInsertMode = false;
    currShape = nullptr;
    DxfImport imp(*this, bytes, FPath);
    try {
        imp.run();
    } catch (...) {
        // A file that cannot be read leaves no half-read shapes behind.
        clearShapes();
        currShape = nullptr;
        shpInsertMode = false;
        throw;
    }
    currShape = nullptr;
    // The V-layer cut-outs run only after a complete read.
    cutOutV();
}
