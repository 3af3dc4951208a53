#pragma once
// The character LCD (a display with the common HD44780-type controller): eight select inputs
// choose one of 256 programmable screens, eight value inputs feed its inserts. The interface
// renders the chosen screen and sends every display line that changed to the controller as a
// queue of bus operations (data byte, RS, R/W, E), one operation per simulation step, each
// followed by its hold time. The bus lines are component outputs; with a parallel-port base
// address of 256 or more the bus also goes straight into that port's data and control registers.
#include <QString>
#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "hardware/drivers/LcdScreens.h"
#include "hardware/framework/IoPorts.h"
#include "hardware/framework/RuntimeEditDialog.h"

class TLCDDlg;

// One queued bus operation.
struct TOutputCommand {
    enum Kind : uint8_t { E = 0, RS = 1, RW = 2, Data = 3 };
    uint8_t kind = E;
    uint8_t value = 0;  // lines: 0 low, anything else high
    int32_t holdMs = 0;
};

// The display types: lines, characters per line and the controller address of each line.
int LCDLineCount(int type);
int LCDLineLength(int type);
uint8_t LCDLineAddress(int type, int line);
// "1x8" ... "4x20", the item index being the type.
const QStringList& LCDTypeNames();

// D0..D7, "RS", "R/W", "E": component outputs that show the bus; they also hold the bus queue
// and what the display shows.
class TLCDControlPort : public TDInPort {
public:
    TLCDControlPort();
    const char* ClassName() const override { return "TLCDControlPort"; }

    void QueueBusOp(uint8_t kind, uint8_t value, int32_t holdMs);
    // The oldest command, taken off the queue; none when it is empty.
    std::unique_ptr<TOutputCommand> NextBusOp();
    void LCDPulseEnable();
    void LCDWriteByte(uint8_t value, int32_t holdMs);
    void LCDSetAddress(uint8_t address);
    // The characters as their Windows-1252 bytes.
    void LCDWriteText(const QString& text);
    void LCDInit();
    // Queues every display line of `screen` whose text differs from what the display shows.
    void RenderScreen(TLCDScreen& screen);

    // One bus operation, then its hold time.
    void MachEsJetzt() override;
    // Queues the initialisation and forgets what the display shows, so the first render sends
    // every line.
    void SimStart() override;

    bool QueueEmpty() const { return queue_.empty(); }
    // The queued operations, oldest first.
    const std::deque<std::unique_ptr<TOutputCommand>>& Queue() const { return queue_; }

    int32_t displayType = 11;  // "4x16"
    bool backlight = false;
    // While the stop sends what is left, hold times pass without stepping the circuit or
    // handling window events.
    bool plainWaits = false;
    // What the display shows, line by line.
    std::array<QString, TLCDScreen::kLineCount> shadow;

private:
    // Read-modify-write of the control register: `andMask` then `orMask`.
    void ModifyControl(uint8_t andMask, uint8_t orMask);

    std::deque<std::unique_ptr<TOutputCommand>> queue_;
};

// "SC0".."SC7": the screen number, pin 0 its lowest bit.
class TLCDSelectScreenPort : public TDOutPort {
public:
    TLCDSelectScreenPort();
    const char* ClassName() const override { return "TLCDSelectScreenPort"; }
};

// "$IN0".."$IN7" (value and text of the inserts) and "BL" (backlight).
class TLCDAnalogPort : public TDOutPort {
public:
    TLCDAnalogPort();
    const char* ClassName() const override { return "TLCDAnalogPort"; }
};

class TLCD : public TIOInterface, public IRuntimeEditDialog {
public:
    static constexpr int kScreenCount = 256;

    TLCD();
    ~TLCD() override;
    const char* ClassName() const override { return "TLCD"; }
    QString Praefix() const override { return QStringLiteral("LCD"); }
    QString BiboName() const override;
    QString Beschriftung() const override;

    // Nothing while a port waits; the backlight from "BL"; one bus operation; a render of the
    // selected screen once the queue is empty.
    void MachEsJetzt() override;
    // The inserts linked to the value inputs, then the base start.
    void SimStart() override;
    // Optionally the initialisation and the backlight off, then the queue drained, the base
    // stop, and the inserts unlinked.
    void SimStop() override;
    int requestPortAccess() override;
    // The configuration is the screen editor, with copies of the screens.
    std::unique_ptr<PropertyPage> createKonfigDialog() override;
    void getKonfigData() override;
    int showKonfig() override;
    void applyKonfig() override;
    void cancelKonfig() override;
    // IRuntimeEditDialog: the editor's run-time check box.
    bool ShowRuntimeEdit(bool checked) override;
    bool RuntimeEditChecked() const override { return runtimeEdit_; }
    // The editor while a configuration runs.
    TLCDDlg* dialog() const { return dialog_.get(); }
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    TLCDControlPort& control() const { return *control_; }
    TLCDSelectScreenPort& selectPort() const { return *select_; }
    TLCDAnalogPort& valuePort() const { return *values_; }

    std::vector<TLCDScreen> screens;
    int32_t lastEditedScreen = 0;
    bool clearOnStop = false;
    int32_t reserved = 0;

protected:
    // The next render builds the screen's text again, even with unchanged inputs.
    void ForgetRender() { rendered_ = false; }

private:
    // Whether the selected screen would render as it did last time: same screen, same
    // inputs, same second for a screen that shows the time or date.
    bool RenderUnchanged(int screen);

    std::unique_ptr<TLCDDlg> dialog_;
    bool runtimeEdit_ = false;
    TLCDControlPort* control_;
    TLCDSelectScreenPort* select_;
    TLCDAnalogPort* values_;

    // What the last render was made from.
    bool rendered_ = false;
    int renderedScreen_ = -1;
    std::vector<Extended> renderedValues_;
    std::vector<QString> renderedTexts_;
    int64_t renderedSecond_ = 0;
};
