#pragma once
// Start and end of the GIS kit module. The kit registers no format of its own: the format library
// (formats/) and the VGI layer register theirs after this start; the end removes every
// registration.
namespace giskit {
void moduleStart();
void moduleEnd();
} // namespace giskit
