#pragma once
// The VGI symbol table: for each known symbol number its Slovak description, the land-type code
// it marks, its purpose-mapping ids and the name under which the DXF export writes it.
#include "vgi/model/vgi_records.h"

#include <QString>
#include <cstdint>

namespace vgi {

// Looks zSymbol up. Found: drp, Popis and ShapePopis from its row. Not found: Popis "Error",
// ShapePopis "<zSymbol>-Error", drp left as the caller passed it.
bool ZnackaExistuje(int32_t zSymbol, int32_t& drp, QString& Popis, QString& ShapePopis);
// The same lookup; also appends the row's ids to atributyUM (8000 when not found), each id at most
// once.
bool ZnackaExistuje(int32_t zSymbol, int32_t& drp, QString& Popis, QString& ShapePopis,
                    TVastorObjektAtributyUMdata& atributyUM);

// Appends an id to atributyUM when it is not in the list yet.
void AddUceloveMapovanie(TVastorObjektAtributyUMdata& atributyUM, int32_t atribut);
void AddUceloveMapovanie(TVastorObjektAtributyUMdata& atributyUM, int32_t cislo1, int32_t cislo2);

// Number of symbol numbers in the table.
int symbolTableSize();

} // namespace vgi
