// The DXF reader's block references: the symbol point of an INSERT, the expansion of its block
// through the reference's matrix within the nesting and size limits, the copies of an array
// insert (MINSERT: rows and columns of the same reference), and its attributes.
#include "formats/gis_layer_dxf_read.h"

#include "vgi/model/vgi_layers.h"

#include <algorithm>

namespace dxfread {

namespace {

constexpr int64_t kCountCap = int64_t(1) << 62;

int64_t addCapped(int64_t a, int64_t b) {
    return a > kCountCap - b ? kCountCap : a + b;
}
int64_t mulCapped(int64_t a, int64_t b) {
    return a != 0 && b > kCountCap / a ? kCountCap : std::min(kCountCap, a * b);
}

// A count of copies (groups 70 and 71) as the file gives it: 1 when missing or below 1.
int32_t copyCount(double v) {
    return v >= 1 ? int32_t(std::min(v, 32767.0)) : 1;
}

} // namespace

DxfImport::InsertHead DxfImport::insertHead(const DxfEntity& e, size_t end) const {
    InsertHead h;
    for (size_t i = 0; i < end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(h.at, q, 10))
            continue;
        switch (q.code) {
        case 2:
            h.name = str(q);
            break;
        case 41:
            h.scale.X = q.number;
            break;
        case 42:
            h.scale.Y = q.number;
            break;
        case 43:
            h.scale.Z = q.number;
            break;
        case 44:
            h.columnSpacing = q.number;
            break;
        case 45:
            h.rowSpacing = q.number;
            break;
        case 50:
            h.rotation = q.number;
            break;
        case 66:
            h.attributes = q.number != 0;
            break;
        case 70:
            h.columns = copyCount(q.number);
            break;
        case 71:
            h.rows = copyCount(q.number);
            break;
        default:
            break;
        }
    }
    return h;
}

int64_t DxfImport::blockSize(const QString& key, std::unordered_set<QString>& chain, bool& cyclic) {
    if (const auto m = blockSizes_.find(key); m != blockSizes_.end())
        return m->second;
    const auto it = blocks_.find(key);
    if (it == blocks_.end())
        return 0;
    chain.insert(key);
    bool sawCycle = false;
    int64_t total = 0;
    for (const DxfEntity& x : it->second.entities) {
        if (--sizeSteps_ < 0) {
            L.blockCuts_.exact = false;
            break;
        }
        total = addCapped(total, 1);
        if (!isType(x.type, "INSERT"))
            continue;
        const InsertHead h = insertHead(x, x.pairs.size());
        const QString sub = vgi::asciiUpper(h.name);
        if (!blocks_.count(sub))
            continue;
        const int64_t copies = int64_t(h.columns) * h.rows;
        // Each further copy is a reference of its own.
        total = addCapped(total, copies - 1);
        if (chain.count(sub)) {
            sawCycle = true;
            continue;
        }
        total = addCapped(total, mulCapped(copies, blockSize(sub, chain, sawCycle)));
    }
    chain.erase(key);
    // A size found without meeting a block being expanded holds wherever the block is inserted.
    if (!sawCycle && sizeSteps_ >= 0)
        blockSizes_.emplace(key, total);
    cyclic |= sawCycle;
    return total;
}

int64_t DxfImport::cutSize(const QString& key) {
    std::unordered_set<QString> chain = expanding_;
    bool cyclic = false;
    return blockSize(key, chain, cyclic);
}

void DxfImport::onInsert(const DxfEntity& e, EntitySource& src) {
    const Common c = common(e);
    const InsertHead h = insertHead(e, c.end);
    const QString layerName = layerOf(c);
    const int32_t color = colorOf(c);
    const QString key = vgi::asciiUpper(h.name);
    const auto it = blocks_.find(key);
    // A block is not expanded again while it is being expanded (A -> B -> A), nor beyond the depth
    // and size limits; the file still opens, and what the limits leave out is counted as the block
    // entities a full expansion would have given.
    const bool expandable = it != blocks_.end() && !expanding_.count(key);
    const int64_t copies = int64_t(h.columns) * h.rows;
    for (int64_t k = 0; k < copies; ++k) {
        if (k > 0) {
            // Each further copy counts as an expanded entity, so that arrays stay within the limit.
            if (expanded_ >= L.MaxExpandedEntities) {
                const int64_t each = addCapped(1, expandable ? cutSize(key) : 0);
                L.blockCuts_.expanded = addCapped(L.blockCuts_.expanded, mulCapped(copies - k, each));
                break;
            }
            ++expanded_;
        }
        // Copies run along the columns, then the rows, in the reference's rotated frame.
        const double rad = h.rotation * kDeg;
        const double dx = double(k % h.columns) * h.columnSpacing, dy = double(k / h.columns) * h.rowSpacing;
        const P3 at{h.at.X + dx * std::cos(rad) - dy * std::sin(rad),
                    h.at.Y + dx * std::sin(rad) + dy * std::cos(rad), h.at.Z, 0};
        L.currShape = nullptr;
        const P3 insertion = M.apply(at);
        if (!std::isfinite(insertion.X) || !std::isfinite(insertion.Y) || !std::isfinite(insertion.Z))
            R.fail(e.where);
        L.doShapesBlock(h.name, layerName, c.extrusion, h.scale, h.rotation, insertion);
        if (L.currShape) {
            L.currShape->Lock(TGIS_Lock::Projection);
            style(L.currShape, c, layerName);
            L.currShape->Unlock();
        }
        L.shpInsertMode = true;
        if (expandable && depth_ >= L.MaxBlockDepth) {
            L.blockCuts_.depth = addCapped(L.blockCuts_.depth, cutSize(key));
        } else if (expandable && expanded_ >= L.MaxExpandedEntities) {
            L.blockCuts_.expanded = addCapped(L.blockCuts_.expanded, cutSize(key));
        } else if (expandable) {
            expand(it->second, c, h, at, layerName, color);
        }
        L.shpInsertMode = false;
        if (L.currShape) {
            L.currShape->Lock(TGIS_Lock::Projection);
            L.putField(L.currShape, L.fieldSlots().P_TYPE, TGIS_Variant(7));
            L.currShape->Unlock();
        }
    }
    if (h.attributes) {
        while (const DxfEntity* a = src.next()) {
            if (isType(a->type, "SEQEND"))
                break;
            if (!isType(a->type, "ATTRIB")) {
                src.pushBack();
                break;
            }
            onText(*a, 2);
        }
    }
}

void DxfImport::expand(const DxfBlock& b, const Common& c, const InsertHead& h, const P3& at,
                       const QString& layerName, int32_t color) {
    const QString key = vgi::asciiUpper(b.name);
    const Mat saved = M;
    const QString savedLayer = insertLayer_;
    const int32_t savedColor = insertColor_;
    M = objectMatrix(c.extrusion) * Mat::translate(at.X, at.Y, at.Z) * Mat::rotateZ(h.rotation * kDeg) *
        Mat::scale(h.scale.X, h.scale.Y, h.scale.Z) * Mat::translate(-b.base.X, -b.base.Y, -b.base.Z);
    insertLayer_ = layerName;
    insertColor_ = color;
    expanding_.insert(key);
    ++depth_;
    ListSource list(b.entities);
    while (const DxfEntity* x = list.next()) {
        if (expanded_ >= L.MaxExpandedEntities) {
            // The entity and, for a reference, all that its expansion would give.
            int64_t n = 1;
            if (isType(x->type, "INSERT")) {
                const InsertHead sub = insertHead(*x, x->pairs.size());
                const QString subKey = vgi::asciiUpper(sub.name);
                if (blocks_.count(subKey)) {
                    const int64_t copies = int64_t(sub.columns) * sub.rows;
                    n = addCapped(copies, expanding_.count(subKey) ? 0 : mulCapped(copies, cutSize(subKey)));
                }
            }
            L.blockCuts_.expanded = addCapped(L.blockCuts_.expanded, n);
            continue;
        }
        ++expanded_;
        L.currShape = nullptr;
        dispatch(*x, list);
    }
    --depth_;
    expanding_.erase(key);
    M = saved;
    insertLayer_ = savedLayer;
    insertColor_ = savedColor;
}

} // namespace dxfread
