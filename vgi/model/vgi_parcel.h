#pragma once
// Parcel numbers: parsers of the written forms, the forest-unit helpers, the display and DXF
// layer-name forms and the export name of an object.
#include "vgi/model/vgi_records.h"

#include <QString>
#include <cstdint>

namespace vgi {

// Parses a parcel-number text into Kod, Cislo, Cast, Diel and the display Text, by typCisla
// (0 parcel numbers, 1 with code, 2 and 3 numbers that may carry letters, 4 map sheets, 45 dotted,
// 5 and others: numbers without display text). Entity is reset first.
void entUrciCisloParcely(const QString& text, int32_t typCisla, TVastorObjektAtributy& Entity);
// The writer's parser of a parcel-number text.
void zeqCisloParcelyUrci(const QString& Data, int32_t& Kod, int64_t& Cislo, int64_t& Cast, int64_t& Diel);
// Forest parcel number into number, part and piece.
void entCisloParcelyLDUrci(const QString& data, int64_t& ci, int64_t& ca, int64_t& di);
// Forest-unit code into compartment number, sub-compartment letter and number.
void entJPRLrozdel(const QString& ldStr, QString& ci, QString& ca, QString& di);
// Land-type code of a forest-unit abbreviation; 0 for an unlisted one.
int32_t entUrciJPRLdrpKod(const QString& drp);

// Plain written form: [ck-]ci[/ca][/di]; empty when ci < 1.
QString gisCisloParcely(int32_t ck, int32_t ci, int32_t ca, int32_t di);
// Display text of an object's number, by its layer.
QString gisCisloParcely(const TVastorObjektAtributy& objekt);
// DXF layer name of an object (operat code, number, part, piece); advances the export counters.
// Computed in 64 bits, so a six-digit territory code keeps the number positive.
QString gisCisloParcelyDXF(const TVastorObjektAtributy& objekt, int32_t _vnorenie);
// Export name: typ 1 the DXF layer name, typ 2 the display text, else the object's Text (empty
// for the land-type layer).
QString gisLayerName(const TVastorObjektAtributy& objekt, int32_t typ, int32_t _vnorenie);

} // namespace vgi

namespace vgi {

// Parcel number with part as VGI writes it: "k-c.ppp" or "c.ppp", the part padded with "0" to at
// least three digits (345.000 for part 0).
QString txtCisloParcelyVgi(int32_t Kod, int32_t Cislo, int32_t Cast);
// Parcel number with part and piece: empty when all four are 0; "c.ppp.d" / "k-c.ppp/d" with a
// piece, "c.ppp" with a part only, else the plain number.
QString txtCisloParcelyVgi(int32_t Kod, int32_t Cislo, int32_t Cast, int32_t Diel);
// Forest-unit number: ci, then the letter of ca (code 96 + ca for 0 <= ca <= 24; "_" for larger ca
// when a piece follows), then the piece when it is at least 1.
QString txtCisloParcelyVgiLD(int32_t ci, int32_t ca, int32_t di);

} // namespace vgi
