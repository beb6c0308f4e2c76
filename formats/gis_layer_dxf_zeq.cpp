// The system's additions to the DXF layer: options and their defaults, the P_ fields and their
// defaults on every imported shape, symbol points of numbered blocks, the block-number map and the
// cut-out of "V" polygons after a file is read.
#include "formats/gis_layer_dxf.h"

#include "giskit/gis_predefined.h"
#include "platform/core/code_page.h"
#include "vgi/model/vgi_geometry.h"
#include "vgi/model/vgi_layers.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <type_traits>
#include <unordered_map>

// Shared handler; every layer assigns it to OnADE in its constructor.
TGIS_DxfAdeEvent commonADE;

TGIS_LayerDXF::TGIS_LayerDXF() {
    addSubType(TGIS_LayerSubType::Persistent);
    addSubType(TGIS_LayerSubType::Exportable);
    FileInfo = QStringLiteral("AutoCAD DXF");
    OnADE = commonADE;
}

TGIS_LayerDXF::~TGIS_LayerDXF() = default;

// DXF_LAYER_OPTIONS expands DXF_OPTION_INFO once for each option. That gives its name, its default
// as a double, whether its type is integral, and a getter and setter that pass through double, so
// an integral option set to 2.7 gets 2. The list is built on the first call only.
const std::vector<TGIS_LayerDXF::OptionInfo>& TGIS_LayerDXF::options() {
#define DXF_OPTION_INFO(prop, field, type, def)                                                              \
    OptionInfo{#prop, double(def), std::is_integral_v<type>,                                                 \
               [](const TGIS_LayerDXF& l) { return double(l.prop()); },                                      \
               [](TGIS_LayerDXF& l, double v) { l.set##prop(type(v)); }},
    static const std::vector<OptionInfo> list{DXF_LAYER_OPTIONS(DXF_OPTION_INFO)};
#undef DXF_OPTION_INFO
    return list;
}

namespace {

// The fields the reader fills for the DXF writer and the host.
constexpr TGIS_FieldDefinition kDxfFields[] = {
    {"DXF_LAYER", TGIS_FieldType::String, 64, 0},       {"DXF_TYPE", TGIS_FieldType::String, 16, 0},
    {"DXF_HANDLE", TGIS_FieldType::String, 16, 0},      {"DXF_COLOR", TGIS_FieldType::String, 16, 0},
    {"DXF_ELEVATION", TGIS_FieldType::Float, 12, 4},    {"DXF_LABEL", TGIS_FieldType::String, 254, 0},
    {"DXF_LABEL_HEIGHT", TGIS_FieldType::Float, 12, 4}, {"DXF_LABEL_ANGLE", TGIS_FieldType::Float, 12, 4},
    {"DXF_LINETYPE", TGIS_FieldType::String, 32, 0},
};

// The defaults of doZEQ in their order, as texts the field setter converts (P_TYPE an integer, the
// flags false).
struct ZeqDefault {
    const char* name;
    // A text or plain value; addFields converts it to the field's type once per file.
    TGIS_Variant value;
};

const std::vector<ZeqDefault>& zeqDefaultTable() {
    // Order matters: doZEQ writes the defaults in this order.
    static const std::vector<ZeqDefault> t = {
        {"P_KU", TGIS_Variant("1")},     {"P_HLADINA", TGIS_Variant("0")}, {"P_KOD", TGIS_Variant("0")},
        {"P_CISLO", TGIS_Variant("0")},  {"P_CAST", TGIS_Variant("0")},    {"P_DIEL", TGIS_Variant("0")},
        {"P_TEXT", TGIS_Variant("")},    {"P_TEMP", TGIS_Variant("0")},    {"P_SYMBOL", TGIS_Variant("0")},
        {"P_TYPE", TGIS_Variant(0)},     {"P_ANGLE", TGIS_Variant("0.0")}, {"P_HEIGHT", TGIS_Variant("0.0")},
        {"P_WORK", TGIS_Variant("0.0")}, {"P_AREA", TGIS_Variant("0.0")},  {"P_Z", TGIS_Variant("0.0")},
        {"P_P1", TGIS_Variant(false)},   {"P_P2", TGIS_Variant(false)},    {"P_P3", TGIS_Variant(false)},
        {"P_P4", TGIS_Variant("0")},     {"P_P5", TGIS_Variant("0")},      {"P_E", TGIS_Variant("")},
        {"P_Q", TGIS_Variant("")},
    };
    return t;
}

} // namespace

// Fields already present are skipped, so a second call adds nothing and keeps existing
// definitions.
void TGIS_LayerDXF::addFields() {
    // The P_ fields as every vector layer has them, then the reader's own.
    for (const TGIS_FieldDefinition& f : GIS_P_FIELDS)
        if (FindField(QLatin1String(f.Name)) < 0)
            AddFieldInternal(QLatin1String(f.Name), f.FieldType, f.Width, f.Decimal);
    for (const TGIS_FieldDefinition& f : kDxfFields)
        if (FindField(QLatin1String(f.Name)) < 0)
            AddFieldInternal(QLatin1String(f.Name), f.FieldType, f.Width, f.Decimal);
    auto idx = [this](const char* n) { return FindField(QLatin1String(n)); };
    // The slots are reset, then each listed one is refilled from FindField, which gives a negative
    // index for a missing field; putField then ignores that slot.
    slots_ = FieldSlots{};
    slots_.P_KU = idx("P_KU");
    slots_.P_TEXT = idx("P_TEXT");
    slots_.P_ANGLE = idx("P_ANGLE");
    slots_.P_HEIGHT = idx("P_HEIGHT");
    slots_.P_TYPE = idx("P_TYPE");
    slots_.P_SYMBOL = idx("P_SYMBOL");
    slots_.P_P1 = idx("P_P1");
    slots_.P_P5 = idx("P_P5");
    slots_.DXF_LAYER = idx("DXF_LAYER");
    slots_.DXF_TYPE = idx("DXF_TYPE");
    slots_.DXF_HANDLE = idx("DXF_HANDLE");
    slots_.DXF_COLOR = idx("DXF_COLOR");
    slots_.DXF_ELEVATION = idx("DXF_ELEVATION");
    slots_.DXF_LABEL = idx("DXF_LABEL");
    slots_.DXF_LABEL_HEIGHT = idx("DXF_LABEL_HEIGHT");
    slots_.DXF_LABEL_ANGLE = idx("DXF_LABEL_ANGLE");
    slots_.DXF_LINETYPE = idx("DXF_LINETYPE");
    // The converted defaults, once per file rather than once per shape.
    zeqDefaults_.clear();
    for (const ZeqDefault& d : zeqDefaultTable()) {
        const int i = idx(d.name);
        if (i >= 0)
            zeqDefaults_.emplace_back(i, convertForField(FieldInfo(i), d.value));
    }
}

void TGIS_LayerDXF::putField(TGIS_Shape* shape, int index, const TGIS_Variant& value) {
    // A null shape or a negative slot, meaning a missing field, writes nothing.
    if (!shape || index < 0)
        return;
    const TGIS_FieldInfo& f = FieldInfo(index);
    // A text for a text field and a float for a float field convert to themselves.
    using K = TGIS_Variant::Kind;
    const K k = value.kind();
    // Fast path: a text into a string field or a float into a float field is stored as it is.
    // Anything else, such as Variant(3) for P_TYPE or Variant(true) for P_P1, goes through
    // convertForField.
    if ((k == K::String && f.FieldType == TGIS_FieldType::String) ||
        (k == K::Float && f.FieldType == TGIS_FieldType::Float)) {
        shape->setFieldValue(index, value);
        return;
    }
    shape->setFieldValue(index, convertForField(f, value));
}

void TGIS_LayerDXF::doZEQ() {
    if (!currShape)
        return;
    // The field indices are those of addFields (setUp); fields are only added while a file is read.
    if (slots_.P_KU < 0)
        addFields();
    // Defaults are written only while P_KU exists and is not deleted.
    if (slots_.P_KU >= 0 && !FieldInfo(slots_.P_KU).Deleted)
        for (const auto& [index, value] : zeqDefaults_)
            currShape->setFieldValue(index, value);
    // In insert mode every shape is also flagged in P_P1, after the defaults have set it false.
    if (shpInsertMode)
        putField(currShape, slots_.P_P1, TGIS_Variant(true));
}

void TGIS_LayerDXF::doShapesBlock(const QString& blockName, const QString& layerName,
                                  const TGIS_Point3D& extrusion, const TGIS_Point3D& scale, double rotation,
                                  const TGIS_Point3D& insertion) {
    Q_UNUSED(extrusion);
    Q_UNUSED(scale);
    // The block name's number, as zeqStrToInt reads it, is mapped to a symbol: "310" gives 34 and
    // "1310" gives 32. Numbers 0 to 3 map to -1, so they make no shape, as does any result that is
    // 0 or below.
    const int32_t s = doNeumap2kokes(vgi::zeqStrToInt(blockName));
    if (s <= 0)
        return;
    currShape = CreateShape(TGIS_ShapeType::Point, TGIS_DimensionType::XYZ);
    if (!currShape)
        return;
    // doZEQ runs first so that the fields set below override its defaults; the lock is held until
    // Unlock at the end.
    currShape->Lock(TGIS_Lock::Projection);
    doZEQ();
    // Layer "0" is stored as "ZI-0".
    const QString layer = layerName != QLatin1String("0") ? layerName : QStringLiteral("ZI-0");
    // getSubLayer makes a record for a name it has not seen, so every layer set here has one;
    // cutOutV relies on that.
    const TGIS_DxfLayer& sub = getSubLayer(layer);
    if (sub.Hidden)
        currShape->setHidden(true);
    putField(currShape, slots_.DXF_LAYER, TGIS_Variant(layer));
    putField(currShape, slots_.DXF_TYPE, TGIS_Variant("SHAPE"));
    putField(currShape, slots_.P_TEXT, TGIS_Variant(blockName));
    putField(currShape, slots_.P_TYPE, TGIS_Variant(3));
    putField(currShape, slots_.P_SYMBOL, TGIS_Variant(QString::number(s)));
    // A NaN or infinite rotation is stored as 0.
    putField(currShape, slots_.P_ANGLE, TGIS_Variant(std::isfinite(rotation) ? rotation : 0.0));
    currShape->AddPart();
    currShape->AddPoint3D(insertion);
    currShape->Unlock();
}

int32_t TGIS_LayerDXF::doNeumap2kokes(int32_t number) const {
    struct Range {
        int32_t from, to, symbol;
    };
    // Block numbers (inclusive ranges) and the symbol numbers they stand for; every other number
    // stands for itself.
    static constexpr Range kMap[] = {
        {0, 3, -1},          {6, 6, 143},         {29, 29, 1},         {101, 101, 1},
        {209, 209, 1},       {212, 212, 16},      {216, 216, 20},      {218, 218, 23},
        {302, 302, 29},      {303, 303, 30},      {304, 304, 31},      {305, 305, 32},
        {307, 307, 32},      {1310, 1310, 32},    {306, 306, 34},      {309, 310, 34},
        {308, 308, 37},      {311, 311, 37},      {320, 320, 37},      {312, 313, 39},
        {331, 333, 39},      {314, 314, 41},      {315, 315, 42},      {317, 317, 44},
        {66502, 66502, 44},  {318, 318, 45},      {404, 404, 45},      {321, 323, 421},
        {402, 402, 46},      {403, 403, 50},      {408, 408, 51},      {40901, 40902, 51},
        {409, 409, 52},      {31801, 31801, 52},  {410, 410, 53},      {70601, 70601, 53},
        {411, 412, 54},      {422, 422, 40},      {430, 430, 40},      {524, 524, 97},
        {526, 526, 101},     {527, 527, 102},     {530, 530, 109},     {602, 602, 109},
        {601, 601, 425},     {604, 604, 201},     {81702, 81702, 201}, {608, 608, 127},
        {613, 613, 129},     {614, 614, 130},     {620, 620, 137},     {621, 621, 138},
        {630, 630, 154},     {656, 656, 187},     {665, 665, 479},     {666, 666, 202},
        {695, 695, 202},     {667, 667, 436},     {691, 692, 108},     {41001, 41001, 108},
        {701, 701, 231},     {81101, 81101, 231}, {702, 704, 226},     {706, 706, 238},
        {807, 807, 238},     {708, 708, 233},     {802, 802, 239},     {803, 803, 240},
        {805, 806, 240},     {804, 804, 247},     {811, 811, 247},     {52001, 52001, 247},
        {812, 812, 248},     {817, 817, 254},     {81701, 81701, 254}, {829, 829, 833},
        {10501, 10501, 5},   {41101, 41101, 3},   {41201, 41201, 55},  {41202, 41202, 253},
        {60101, 60101, 111}, {60401, 60401, 111}, {66501, 66501, 260},
    };
    // Linear scan with inclusive bounds; the first matching range wins. Example: 332 lies in
    // 331..333 and gives 39, while 500 matches nothing and gives 500.
    for (const Range& r : kMap)
        if (number >= r.from && number <= r.to)
            return r.symbol;
    return number;
}

QString TGIS_LayerDXF::parse_text(const QString& text) {
    // Text with neither '{' nor a backslash is returned unchanged.
    if (!text.contains(QLatin1Char('{')) && !text.contains(QLatin1Char('\\')))
        return text;
    QString r = text;
    // Paragraph and underline codes become <BR>, <U> and </U>, and '}' is dropped. Everything up
    // to the first ';' then goes, so "{\fArial;Ab\PCd}" gives "Ab<BR>Cd".
    r.replace(QLatin1String("\\P"), QLatin1String("<BR>"));
    r.replace(QLatin1String("\\L"), QLatin1String("<U>"));
    r.replace(QLatin1String("\\l"), QLatin1String("</U>"));
    r.remove(QLatin1Char('}'));
    const qsizetype semi = r.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        r = r.mid(semi + 1);
    return r;
}

int32_t TGIS_LayerDXF::get_zeq_position(int32_t h, int32_t v) {
    // Only h 0..5 and v 0..3 are looked up; anything else gives 0. Otherwise the result is the
    // lowest of positions 1 to 9 in the set, or 0 when none of them is in it.
    if (h < 0 || h > 5 || v < 0 || v > 3)
        return 0;
    const vgi::TLabelPositionSet set = vgi::_get_positions(h, v);
    for (int32_t i = 1; i <= 9; ++i)
        if (set.test(size_t(i)))
            return i;
    return 0;
}

int32_t TGIS_LayerDXF::shapeSymbolNumber(const QString& name) {
    QString digits;
    // Digits are gathered up to the first blank or '-', and other characters are skipped: "12A3-X"
    // gives "123".
    for (const QChar c : name) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-'))
            break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return vgi::zeqStrToInt(digits);
}

QString TGIS_LayerDXF::toOutCodePage(const QString& text) const {
    const int in = CodePage();
    const int out = OutCodePage();
    // Equal code pages return the text unchanged; otherwise it is encoded in the input page and
    // decoded in the output page.
    if (in == out)
        return text;
    return zeq::CodePage::decode(zeq::CodePage::encode(text, in), out);
}

TGIS_DxfLayer& TGIS_LayerDXF::getSubLayer(const QString& name) {
    // Keys are upper-cased, so "ab" and "AB" share one record, and Name keeps the first spelling
    // seen.
    const QString key = vgi::asciiUpper(name);
    auto it = FLayers.find(key);
    if (it == FLayers.end()) {
        TGIS_DxfLayer l;
        l.Name = name;
        it = FLayers.emplace(key, l).first;
    }
    return it->second;
}

bool TGIS_LayerDXF::isHiddenShape(const QString& name) const {
    // An unknown name gives false, and no record is created.
    const auto it = FLayers.find(vgi::asciiUpper(name));
    return it != FLayers.end() && it->second.Hidden;
}

namespace {

// "ABV" and "ABV-12" are cut-out layers (of the base layers AB and AB-12); the name is upper-cased.
bool isCutOutLayer(const QString& n) {
    // The third character must be 'V' and must either end the name or be followed by '-': "ABV"
    // and "ABV-12" match, "ABVX" and "AV" do not.
    return (n.size() == 3 && n[2] == QLatin1Char('V')) ||
           (n.size() > 3 && n[2] == QLatin1Char('V') && n[3] == QLatin1Char('-'));
}

} // namespace

void TGIS_LayerDXF::cutOutV() {
    // The selection marks the V polygons to delete, so it is cleared first.
    DeselectAll();
    const int layerField = FindField(QStringLiteral("DXF_LAYER"));
    if (layerField < 0)
        return;
    // Every shape's DXF layer has a record (the reader makes one for each name it sets): without a
    // cut-out layer among them there is nothing to do.
    bool any = false;
    for (const auto& [key, record] : FLayers)
        any = any || isCutOutLayer(key);
    if (!any)
        return;
    const std::vector<TGIS_Shape*> shapes = Loop();
    // Polygons by upper-cased DXF layer, in layer order.
    std::unordered_map<QString, std::vector<TGIS_Shape*>> byLayer;
    std::vector<std::pair<TGIS_Shape*, QString>> names;
    for (TGIS_Shape* s : shapes) {
        if (s->ShapeType() != TGIS_ShapeType::Polygon)
            continue;
        const TGIS_Variant v = s->fieldValue(layerField);
        // A null layer value groups under the empty name.
        const QString n = vgi::asciiUpper(v.isNull() ? QString() : v.toString());
        byLayer[n].push_back(s);
        names.emplace_back(s, n);
    }
    for (const auto& [v, n] : names) {
        if (!isCutOutLayer(n))
            continue;
        // The base name drops the third character: "ABV-12" gives "AB-12".
        const QString b = (n.left(2) + n.mid(3)).trimmed();
        const auto it = byLayer.find(b);
        if (it == byLayer.end())
            continue;
        for (TGIS_Shape* p : it->second) {
            // Each base polygon that meets the V polygon gets the difference. When Difference
            // returns nothing, the geometry is reset. The V polygon is marked for deletion once it
            // has cut at least one polygon.
            if (p->GetNumPoints() == 0 || v->GetNumPoints() == 0 || !p->Intersect(*v))
                continue;
            std::unique_ptr<TGIS_Shape> d = p->Difference(*v);
            TGIS_Shape* e = p->MakeEditable();
            e->Lock(TGIS_Lock::Projection);
            if (d)
                e->CopyGeometry(*d);
            else
                e->Reset();
            e->Unlock();
            v->setSelected(true);
        }
    }
    // Deletion waits until all cutting is done, so the shape pointers in names stay usable
    // throughout; V polygons that cut nothing are kept.
    for (const auto& [v, n] : names)
        if (v->IsSelected())
            Delete(v->Uid());
}
