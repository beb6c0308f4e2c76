#pragma once
// The root layer: name, path, code pages, configuration, busy events and the export options that
// every layer carries (minimum polygon area, output code page, selection mode).
#include "giskit/gis_base.h"
#include "giskit/gis_busy.h"
#include "giskit/gis_config.h"
#include "giskit/gis_params.h"

#include <QString>
#include <cstdint>

enum class TGIS_LayerSubType : uint8_t { Persistent = 1, Exportable = 2, InMemory = 4 };

class TGIS_Layer {
public:
    TGIS_Layer();
    virtual ~TGIS_Layer();
    TGIS_Layer(const TGIS_Layer&) = delete;
    TGIS_Layer& operator=(const TGIS_Layer&) = delete;

    QString Name;
    QString Caption;
    QString Comments;
    bool Active = true;
    int32_t Transparency = 100;
    IGIS_Viewer* Viewer = nullptr; // not owned
    TGIS_BusyEvent BusyEvent;
    TGIS_ParamsSection Params;
    QString FileInfo;
    bool FIsModified = false;
    int64_t FAge = 0;
    bool UseConfig = false;
    uint8_t SubType = 0;
    void addSubType(TGIS_LayerSubType t) { SubType |= uint8_t(t); }
    bool hasSubType(TGIS_LayerSubType t) const { return (SubType & uint8_t(t)) != 0; }

    const QString& Path() const { return FPath; }
    // Sets the path; the name follows the file's base name unless one was given.
    void setPath(const QString& path);
    QString GetPathAbsolute() const;

    // Input code page of texts: the set value, or the system code page when it is 0.
    int CodePage() const;
    void setCodePage(int value);
    int FCodePage = 0;
    int FCodePageForced = 0;
    bool FCodePageModified = false;

    // Added export options.
    double FMinimalnaVymera = 0.5;
    int32_t FOutCodePage = 0;
    int32_t FOutCodePageForced = 0;
    int32_t FForceExportVyber = 0;

    double MinimalnaVymera() const { return FMinimalnaVymera; }
    void setMinimalnaVymera(double v) { FMinimalnaVymera = v; }
    int32_t ForceExportVyber() const { return FForceExportVyber; }
    void setForceExportVyber(int32_t v) { FForceExportVyber = v; }
    int32_t OutCodePage() const { return fget_OutCodePage(); }
    void setOutCodePage(int32_t v) { fset_OutCodePage(v); }
    virtual int32_t fget_OutCodePage() const;
    virtual void fset_OutCodePage(int32_t value);

    // Configuration: the layer's configuration file is its path followed by ".ini" unless set.
    QString ConfigName;
    TGIS_Config Config;
    // Loads the configuration file (when UseConfig is on and it exists) and applies it.
    void ReadConfig();
    virtual void applyConfigOptions(const TGIS_Config& cfg);

    // Opens the layer once: applies its configuration (UseConfig on), then reads its file; a second
    // call does nothing.
    void Open();
    bool IsOpened() const { return opened_; }
    virtual TGIS_Extent Extent() const { return GisNoWorld(); }

    void RaiseBusyPrepare(TGIS_Layer* sender, const QString& text);
    bool RaiseBusyShake(TGIS_Layer* sender, int64_t pos, int64_t end);
    void RaiseBusyRelease(TGIS_Layer* sender);
    // The layer's own busy event; true when it asks to stop.
    bool RaiseBusyEvent(TGIS_Layer* sender, int64_t pos, int64_t end);

protected:
    virtual void setUp() {}
    QString FPath;
    bool opened_ = false;
};

// The busy state of a source layer while an export writes it into a target: prepared with the
// kit's saving text for the target's name, released when the scope ends (also by an error).
class TGIS_BusySave {
public:
    TGIS_BusySave(TGIS_Layer& source, const QString& targetName);
    ~TGIS_BusySave();
    TGIS_BusySave(const TGIS_BusySave&) = delete;
    TGIS_BusySave& operator=(const TGIS_BusySave&) = delete;

private:
    TGIS_Layer& source_;
};
