#pragma once
// A bench for one component, created by its registered class name as a file reader creates it.
// Every input gets a driver pin of its own that a test sets to a level, a value or a text, or
// leaves unconnected; the bench starts, steps, ticks and stops the component the way run control
// does, with a real "_Default.set" file in a temporary folder, and counts the steps in which
// each output was written. Time stands still on a fake clock until a test moves it.
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/ClassRegistration.h"
#include "core/model/IOBauteil.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

// The program's registry, every library's classes, built once.
inline const ClassRegistry& ProgramRegistry() {
    static const ClassRegistry registry = [] {
        ClassRegistry r;
        registerProgramClasses(r);
        return r;
    }();
    return registry;
}

// A new component of a registered class; throws when the name is unknown or no component.
inline std::unique_ptr<TIOBauteil> CreateComponent(const QString& className) {
    std::unique_ptr<TBauteil> object = ProgramRegistry().Create(className);
    auto* component = dynamic_cast<TIOBauteil*>(object.get());
    if (!component) throw std::runtime_error("not a registered component: " + className.toStdString());
    object.release();
    return std::unique_ptr<TIOBauteil>(component);
}

// Sets the language and the dictionary for one scope and restores German after it.
struct LanguageScope {
    explicit LanguageScope(int language) {
        BuildTranslationTable();
        LanguageIndex = uint8_t(language);
    }
    ~LanguageScope() { LanguageIndex = 0; }
};

class ComponentBench {
public:
    // Input levels in tables: high, low, unconnected.
    static constexpr int H = 1, L = 0, Open = -1;

    explicit ComponentBench(const QString& className, int number = 1) : c_(CreateComponent(className)) {
        c_->Number = number;
        Rewire();
    }
    ~ComponentBench() { SimRunning = false; }
    ComponentBench(const ComponentBench&) = delete;
    ComponentBench& operator=(const ComponentBench&) = delete;

    TIOBauteil& C() { return *c_; }
    // The clock the component reads; it moves only when the test moves it.
    FakeClock& Time() { return time_.clock; }
    template <class T>
    T& As() {
        return dynamic_cast<T&>(*c_);
    }

    // After a pin count change: every input unconnected again, write counts cleared.
    void Rewire() {
        drivers_.assign(c_->Inputs.size(), TBauteilPin());
        for (TBauteilPin& p : c_->Inputs) p.Source = nullptr;
        writes_.assign(c_->Outputs.size(), 0);
    }

    int InputIndex(const QString& name) const { return PinIndex(c_->Inputs, name); }
    int OutputIndex(const QString& name) const { return PinIndex(c_->Outputs, name); }

    // Input i driven with a number.
    void Set(int i, Extended value) {
        TBauteilPin& d = drivers_.at(size_t(i));
        d.SetName(QStringLiteral("A0"));
        d.Value = value;
        c_->Inputs.at(size_t(i)).Source = &d;
    }
    // H (5 V), L (0 V) or Open (unconnected).
    void Level(int i, int level) {
        if (level == Open)
            c_->Inputs.at(size_t(i)).Source = nullptr;
        else
            Set(i, level ? 5.0L : 0.0L);
    }
    void Level(const QString& input, int level) { Level(InputIndex(input), level); }
    // Input i driven by a text output ("$" pin).
    void Text(int i, const QString& text) {
        TBauteilPin& d = drivers_.at(size_t(i));
        d.SetName(QStringLiteral("$A0"));
        d.SetPinText(text);
        c_->Inputs.at(size_t(i)).Source = &d;
    }
    void Invert(int input, bool inverted = true) { c_->Inputs.at(size_t(input)).Inverted = inverted; }

    // Simulation start: SimStart, then the state from the side file.
    void Start() {
        writes_.assign(c_->Outputs.size(), 0);
        c_->SimStart();
        const IniFile ini(SideFile(), IniFile::Links::Followed);
        SimRunning = true;
        c_->LoadState(ini, Sheet, 0);
    }
    void Step(int n = 1) {
        for (int k = 0; k < n; ++k) {
            // A value no component writes tells whether the step wrote the pin.
            std::vector<Extended> before;
            for (TBauteilPin& p : c_->Outputs) {
                before.push_back(p.Value);
                p.Value = kUnwritten;
            }
            c_->Calculate();
            for (size_t j = 0; j < c_->Outputs.size(); ++j) {
                TBauteilPin& p = c_->Outputs[j];
                if (p.Value == kUnwritten)
                    p.Value = before[j];
                else
                    ++writes_[j];
            }
        }
    }
    // The display tick every 50 ms of a run, n times; the clock moves 50 ms before each.
    void Tick(int n = 1) {
        for (int k = 0; k < n; ++k) {
            time_.clock.AdvanceMs(::Clock::kDisplayTickMs);
            c_->Tick();
        }
    }
    // Simulation stop: the state into the side file, then SimStop.
    void Stop() {
        SimRunning = false;
        {
            IniFile ini(SideFile(), IniFile::Links::Followed);
            c_->SaveState(ini, Sheet);
        }
        c_->SimStop();
    }

    Extended Out(int j) const { return c_->Outputs.at(size_t(j)).Value; }
    Extended Out(const QString& name) const { return Out(OutputIndex(name)); }
    bool High(int j) const { return Out(j) >= 2.5L; }
    bool High(const QString& name) const { return High(OutputIndex(name)); }
    // Steps since the start in which output j was written.
    int Writes(int j) const { return writes_.at(size_t(j)); }

    QString SideFile() const { return dir_.filePath(QStringLiteral("TEST_Default.set")); }
    QByteArray SideFileBytes() const {
        QFile f(SideFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes a side file before the start.
    void WriteSideFile(const QByteArray& bytes) const {
        QFile f(SideFile());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    QString Sheet = QStringLiteral("MAIN");

private:
    static int PinIndex(const std::vector<TBauteilPin>& pins, const QString& name) {
        for (size_t i = 0; i < pins.size(); ++i)
            if (pins[i].Name() == name) return int(i);
        throw std::runtime_error("no pin " + name.toStdString());
    }

    static constexpr Extended kUnwritten = -123456.75L;
    // Installed before the component is made and removed after it is gone.
    struct FakeTime {
        FakeClock clock;
        FakeTime() { SetCurrentClock(&clock); }
        ~FakeTime() { SetCurrentClock(nullptr); }
        FakeTime(const FakeTime&) = delete;
        FakeTime& operator=(const FakeTime&) = delete;
    };
    FakeTime time_;
    std::unique_ptr<TIOBauteil> c_;
    // Stable addresses: inputs point at these.
    std::deque<TBauteilPin> drivers_;
    std::vector<int> writes_;
    QTemporaryDir dir_;
};
