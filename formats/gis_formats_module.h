#pragma once
// Start and end of the kit's format library: registers the format layers (".SHP", ".KML", ".DXF")
// with the kit's registry. Call after giskit::moduleStart and vgi::moduleStart; nested starts count.
namespace giskit::formats {
void moduleStart();
void moduleEnd();
} // namespace giskit::formats
