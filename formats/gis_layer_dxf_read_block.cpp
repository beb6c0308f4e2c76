// The DXF reader's block references: the symbol point of an INSERT, the expansion of its block
// through the reference's matrix within the nesting and size limits, and its attributes.
#include "formats/gis_layer_dxf_read.h"

#include "vgi/model/vgi_layers.h"

namespace dxfread {

void DxfImport::onInsert(const DxfEntity& e, EntitySource& src) {
    const Common c = common(e);
    QString name;
    P3 at;
    P3 scale{1, 1, 1, 0};
    double rotation = 0;
    bool attributes = false;
    for (size_t i = 0; i < c.end; ++i) {
        const TGIS_DxfPair& q = e.pairs[i];
        if (setCoord(at, q, 10))
            continue;
        switch (q.code) {
        case 2:
            name = str(q);
            break;
        case 41:
            scale.X = q.number;
            break;
        case 42:
            scale.Y = q.number;
            break;
        case 43:
            scale.Z = q.number;
            break;
        case 50:
            rotation = q.number;
            break;
        case 66:
            attributes = q.number != 0;
            break;
        default:
            break;
        }
    }
    const QString layerName = layerOf(c);
    const int32_t color = colorOf(c);
    L.currShape = nullptr;
    const P3 insertion = M.apply(at);
    if (!std::isfinite(insertion.X) || !std::isfinite(insertion.Y) || !std::isfinite(insertion.Z))
        R.fail(e.where);
    L.doShapesBlock(name, layerName, c.extrusion, scale, rotation, insertion);
    if (L.currShape) {
        L.currShape->Lock(TGIS_Lock::Projection);
        style(L.currShape, c, layerName);
        L.currShape->Unlock();
    }
    L.shpInsertMode = true;

    const QString key = vgi::asciiUpper(name);
    const auto it = blocks_.find(key);
    // A block is not expanded again while it is being expanded (A -> B -> A), nor beyond the depth
    // and size limits; the file still opens, and what the limits leave out is counted.
    const bool expandable = it != blocks_.end() && !expanding_.count(key);
    if (expandable && depth_ >= L.MaxBlockDepth) {
        L.blockCuts_.depth += int64_t(it->second.entities.size());
    } else if (expandable && expanded_ >= L.MaxExpandedEntities) {
        L.blockCuts_.expanded += int64_t(it->second.entities.size());
    } else if (expandable) {
        const DxfBlock& b = it->second;
        const Mat saved = M;
        const QString savedLayer = insertLayer_;
        const int32_t savedColor = insertColor_;
        M = objectMatrix(c.extrusion) * Mat::translate(at.X, at.Y, at.Z) * Mat::rotateZ(rotation * kDeg) *
            Mat::scale(scale.X, scale.Y, scale.Z) * Mat::translate(-b.base.X, -b.base.Y, -b.base.Z);
        insertLayer_ = layerName;
        insertColor_ = color;
        expanding_.insert(key);
        ++depth_;
        ListSource list(b.entities);
        while (const DxfEntity* x = list.next()) {
            if (expanded_ >= L.MaxExpandedEntities) {
                ++L.blockCuts_.expanded;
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
    L.shpInsertMode = false;
    if (L.currShape) {
        L.currShape->Lock(TGIS_Lock::Projection);
        L.putField(L.currShape, L.fieldSlots().P_TYPE, TGIS_Variant(7));
        L.currShape->Unlock();
    }
    if (attributes) {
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

} // namespace dxfread
