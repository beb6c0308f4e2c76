#pragma once
// Busy events: a long operation prepares a busy state with a caption, shakes it with its position
// and end (the callee may ask to stop) and releases it. A viewer, when a host attaches one, shows
// them; tests attach a fake.
#include <QString>
#include <cstdint>
#include <functional>

class TGIS_Layer;

class IGIS_Viewer {
public:
    virtual ~IGIS_Viewer() = default;
    virtual void BusyPrepare(TGIS_Layer* sender, const QString& text) = 0;
    // True when the user asks to stop.
    virtual bool BusyShake(TGIS_Layer* sender, int64_t pos, int64_t end) = 0;
    virtual void BusyRelease(TGIS_Layer* sender) = 0;
};

// The layer's own busy event; set abort to stop the operation.
using TGIS_BusyEvent = std::function<void(TGIS_Layer* sender, int64_t pos, int64_t end, bool& abort)>;
