#pragma once
// Start and end of the GIS kit module: registers the kit's own layer classes (.SHP) and removes
// every registration at the end. Hosts call moduleStart before other modules register theirs.
namespace giskit {
void moduleStart();
void moduleEnd();
} // namespace giskit
