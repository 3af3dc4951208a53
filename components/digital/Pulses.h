#pragma once
// Components that shape logic signals in time: monoflops that give one pulse of a set length
// after a falling edge (timed in real time), the switch delay that passes rising and falling
// edges on after separate delays in display ticks, the step delay that gives the input of N
// steps earlier, and the power-on reset that gives one low pulse right after the start.
#include <array>
#include <cstdint>

#include "core/model/GrundBT.h"

// The two monoflops: outputs "/Q", "Q"; a falling "|E" starts a pulse, "/RST" low ends it.
class TMonoFlopBase : public TGrundBT {
public:
    void AfterConstruction() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    bool Running = false;
    bool PreviousEdgeInput = false;  // "|E" in the previous step, kept across runs
    int64_t StartTime = 0;           // performance counter at the start of the pulse
    bool Retrigger = true;

protected:
    TMonoFlopBase(int inputs, const char* prefix, int help, int resetInput);
    // Called at the start of every step.
    virtual void ReadDuration() {}
    virtual bool Elapsed(Extended seconds) const = 0;
    // The pulse line's top-left reference: the Y of its low part.
    virtual int PulseBaseline() const = 0;

private:
    void Idle();
    const int resetInput_;
};

class TBTMonoFlop : public TMonoFlopBase {
public:
    TBTMonoFlop();
    const char* ClassName() const override { return "TBTMonoFlop"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;

    Extended Duration = 1.0L;  // seconds

protected:
    void LoadFromStream(ValueReader& reader) override;
    bool Elapsed(Extended seconds) const override { return seconds >= Duration; }
    int PulseBaseline() const override;
};

class TBTMonoFlopDyn : public TMonoFlopBase {
public:
    TBTMonoFlopDyn();
    const char* ClassName() const override { return "TBTMonoFlopDyn"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;

    int32_t DurationMs = 1;  // from input "T" (seconds) in every step

protected:
    void LoadFromStream(ValueReader& reader) override;
    void ReadDuration() override;
    bool Elapsed(Extended seconds) const override { return seconds * 1000.0L >= Extended(DurationMs); }
    int PulseBaseline() const override;
};

class TBTOnOffDelay : public TGrundBT {
public:
    TBTOnOffDelay();
    const char* ClassName() const override { return "TBTOnOffDelay"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Tick() override;
    void Calculate() override;
    void SimStart() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;

    bool Level = false;
    bool PhaseOn = false;  // the last input edge was rising
    int32_t OnDelay = 0, OffDelay = 0;  // display ticks
    int32_t Count = 0;
    bool PreviousInput = false;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class TBTVerzoegerung : public TGrundBT {
public:
    static constexpr int kRingSize = 100;

    TBTVerzoegerung();
    const char* ClassName() const override { return "TBTVerzoegerung"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    void SimStart() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;

    int32_t N = 1;  // steps, 1 to kRingSize
    std::array<Extended, kRingSize> Ring{};
    int32_t WritePosition = 1;  // 1 to N

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class TBTPowerOnReset : public TGrundBT {
public:
    TBTPowerOnReset();
    const char* ClassName() const override { return "TBTPowerOnReset"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    void SimStart() override;

    bool Active = false;
    bool StartTaken = false;
    uint32_t StartTick = 0;  // system tick count, ms
};

class ClassRegistry;
void registerPulseClasses(ClassRegistry& registry);
