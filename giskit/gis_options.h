#pragma once
// A layer's options are listed once, as X-macro rows (property, field, type, default, and for layers
// with Initialize whether it resets the option). These expand one row into its field with the
// default, and into the property's getter and setter.
// clang-format off
#define GIS_OPTION_FIELD(prop, field, type, def, ...) type field = def;
#define GIS_OPTION_ACCESSORS(prop, field, type, def, ...) \
    type prop() const { return field; }                    \
    void set##prop(type v) { field = v; }
// clang-format on
