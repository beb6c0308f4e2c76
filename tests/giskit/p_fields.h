/*
 * Pairs each expected P_ field with its name, type, width and decimal count, and checks a layer's
 * field list against that table entry by entry, in order.
 */
#pragma once
// The 22 P_ fields that every new vector layer carries, in order, as the tests expect them.
#include "giskit/gis_layer_vector.h"

#include <gtest/gtest.h>

// One row of the expectation table; the Boolean rows carry width 1 and decimal 1, the measure
// fields decimal 4.
struct FieldCase {
    const char* name;
    TGIS_FieldType type;
    int width;
    int decimal;
};

inline const FieldCase kFields[] = {
    {"P_KU", TGIS_FieldType::Number, 6, 0},     {"P_HLADINA", TGIS_FieldType::Number, 5, 0},
    {"P_KOD", TGIS_FieldType::Number, 5, 0},    {"P_CISLO", TGIS_FieldType::Number, 12, 0},
    {"P_CAST", TGIS_FieldType::Number, 12, 0},  {"P_DIEL", TGIS_FieldType::Number, 12, 0},
    {"P_TEXT", TGIS_FieldType::String, 32, 0},  {"P_TEMP", TGIS_FieldType::Number, 12, 0},
    {"P_SYMBOL", TGIS_FieldType::Number, 5, 0}, {"P_TYPE", TGIS_FieldType::Number, 5, 0},
    {"P_ANGLE", TGIS_FieldType::Number, 12, 4}, {"P_HEIGHT", TGIS_FieldType::Number, 12, 4},
    {"P_WORK", TGIS_FieldType::Number, 12, 4},  {"P_AREA", TGIS_FieldType::Number, 12, 4},
    {"P_Z", TGIS_FieldType::Number, 12, 4},     {"P_P1", TGIS_FieldType::Boolean, 1, 1},
    {"P_P2", TGIS_FieldType::Boolean, 1, 1},    {"P_P3", TGIS_FieldType::Boolean, 1, 1},
    {"P_P4", TGIS_FieldType::Number, 12, 0},    {"P_P5", TGIS_FieldType::Number, 12, 0},
    {"P_E", TGIS_FieldType::String, 32, 0},     {"P_Q", TGIS_FieldType::Number, 12, 0},
};

// ASSERT_EQ on the count returns from this helper when the count differs, so the loop never
// indexes past the layer's fields. Every field must also be marked saved and not binary.
inline void expectPFields(const TGIS_LayerVector& layer) {
    ASSERT_EQ(layer.Fields(), 22);
    for (int i = 0; i < 22; ++i) {
        const TGIS_FieldInfo& f = layer.FieldInfo(i);
        SCOPED_TRACE(kFields[i].name);
        EXPECT_EQ(f.NewName, QLatin1String(kFields[i].name));
        EXPECT_EQ(f.FieldType, kFields[i].type);
        EXPECT_EQ(f.Width, kFields[i].width);
        EXPECT_EQ(f.Decimal, kFields[i].decimal);
        EXPECT_TRUE(f.Saved);
        EXPECT_FALSE(f.Binary);
    }
}
