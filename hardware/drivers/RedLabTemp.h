#pragma once
// The RedLab TEMP / TC module: eight temperature channels and the two cold-junction sensors,
// read once a second, and eight digital lines, each an input or an output, through the same
// vendor library and board numbers as the PMD modules.
#include "hardware/drivers/PmdModules.h"

class TPMD_Temp_Temp : public TIOPort {
public:
    TPMD_Temp_Temp();
    const char* ClassName() const override { return "TPMD_Temp_Temp"; }
    void MachEsJetzt() override;
    // The first readings come a second after the start.
    void SimStart() override;

private:
    uint32_t stamp_ = 0;
};

class TPMD_Temp_PortA : public TPMDLinePort {
public:
    TPMD_Temp_PortA();
    // An output line is written only when its level differs from the one last written through
    // it (the pin's lastState, kept from run to run).
    void MachEsJetzt() override;
};

class TPMD_Temp : public TPMDModule {
public:
    TPMD_Temp();
    const char* ClassName() const override { return "TPMD_Temp"; }
    QString Praefix() const override { return QStringLiteral("RLTEMP-"); }
    QString BiboName() const override { return QStringLiteral("Meilhaus\r") + name; }
    QString Beschriftung() const override { return name; }
    // Each port on its own, when it is not waiting.
    void MachEsJetzt() override;
    void applyModuleConfig() override;
    bool configurePin(TPin& pin) override;

private:
    TPMD_Temp_PortA* digital_ = nullptr;
};
