#pragma once
// The rule table of the layer mapping at object end: every layer the mapping has a rule for, with
// when that rule can run, and the attribute names with a rule of their own. The mapping sees the
// registry only through MappingLayers, which holds these layers alone, so a rule on a layer that is
// not in the table does not compile; the first pass's shortcut reads the same table.
#include "vgi/model/vgi_layers.h"

#include <QString>
#include <cstdint>

namespace vgi::layer {

// When a layer's rule can run, weakest first: only when it is the previous object's layer
// (Previous), only in the mapping by attributes (WithAttributes), or at every end (AnyEnd).
enum class MappingRule { None, Previous, WithAttributes, AnyEnd };

// X(layer, when): the layers in the order the mapping first names them.
// clang-format off
#define VGI_MAPPING_LAYERS(X) \
    X(KLADPAR, Previous) X(HRPAR, Previous) \
    X(ZAPPARKNLINIE, AnyEnd) X(ZAPPARKPLINIE, AnyEnd) X(ZAPPARKPPLOCHY, AnyEnd) \
    X(ZAPPARKCLINIE, AnyEnd) X(ZAPPARKELINIE, AnyEnd) X(OBVOD, AnyEnd) X(OBVODKATUZ, AnyEnd) \
    X(OBVODZUOB, AnyEnd) X(OBVODHKU, AnyEnd) X(OBVODZEQ, AnyEnd) X(OBVODOKO, AnyEnd) \
    X(OBVODTRANSFORMOVANY, AnyEnd) X(OBVODGP, AnyEnd) X(UOV, AnyEnd) X(TARCHYPLOCHY, AnyEnd) \
    X(TARCHYLINIE, AnyEnd) X(MUSES, AnyEnd) X(SUVYPO, AnyEnd) X(VZFU, AnyEnd) X(PSVZO, AnyEnd) \
    X(KLADMER, AnyEnd) X(KLADMERZMENY, AnyEnd) X(CENOVAMAPA, AnyEnd) X(MAPAHODNOTY, AnyEnd) \
    X(JPRL, AnyEnd) X(KLADPROJP, AnyEnd) X(KLADPROJC, AnyEnd) X(KLADPROJE, AnyEnd) X(MLVKM, AnyEnd) \
    X(ZAPMER, AnyEnd) X(LINMER, AnyEnd) \
    X(MLUO, WithAttributes) X(MLMRU, WithAttributes) X(ML2000, WithAttributes) \
    X(ML5000, WithAttributes) X(MLLPIS, WithAttributes) X(MLSMO, WithAttributes) \
    X(MLVIEW, WithAttributes) X(LINIE, WithAttributes) X(HRCHS, WithAttributes) \
    X(CENOVAMAPASRAFY, WithAttributes) X(ZNALECKYPOSUDOK, WithAttributes) X(RKN, WithAttributes) \
    X(RUO, WithAttributes)

// X(name): attribute names that decide the layer by a rule of their own, whatever the layer.
#define VGI_MAPPING_ATTRIBUTES(X) X(CPA) X(ZEQ) X(DON) X(VB) X(HCU) X(ML)
// clang-format on

// The numbers of the table's layers, copied from the registry (the mapping's only view of it).
struct MappingLayers {
#define VGI_MAPPING_LAYER_FIELD(name, when) int32_t getLayer##name = 0;
    VGI_MAPPING_LAYERS(VGI_MAPPING_LAYER_FIELD)
#undef VGI_MAPPING_LAYER_FIELD
};
MappingLayers mappingLayers(const GisFileVgiLayersState& reg);

// The strongest rule the table gives layer number hladina (several rows may share a number).
MappingRule mappingRuleOf(const GisFileVgiLayersState& reg, int32_t hladina);

enum class MappingAttribute {
#define VGI_MAPPING_ATTRIBUTE_ENUM(name) name,
    VGI_MAPPING_ATTRIBUTES(VGI_MAPPING_ATTRIBUTE_ENUM)
#undef VGI_MAPPING_ATTRIBUTE_ENUM
};

// The attribute name in ASCII upper case is a's.
bool isMappingAttribute(const QString& name, MappingAttribute a);

// The attribute name (any case) has a rule of its own.
bool mappingAttributeHasRule(const QString& nazov);

} // namespace vgi::layer
