/*
 * Keeps one line object per COM number in a global table and connects serial interfaces and their
 * ports to it. SharedComm makes a missing entry on demand; applyAddress copies the entry for
 * comNumber into bound_ and the serial ports, so it has to follow a change of number or entry. A
 * start tries to open the line, and a stop purges and closes it. The configuration travels through
 * the Konfig globals, which getKonfigData fills from the line and applyKonfig writes back.
 */
#include "hardware/framework/SerialInterface.h"

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/IniFile.h"

std::array<std::shared_ptr<TCate>, kSerialPortTableSize> SerialPortTable;

void ClearSerialPortTable() {
    // Only the table's references go; an interface that is still bound keeps its line object
    // alive.
    for (auto& entry : SerialPortTable) entry.reset();
}

// These are positions in the lists below: 9600 baud, no parity, 8 data bits, 1 stop bit.
int KonfigBaudIndex = 6;
int KonfigParityIndex = 0;
int KonfigDataBitsIndex = 4;
int KonfigStopBitsIndex = 0;

const QStringList& BaudRateList() {
    static const QStringList list = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
                                     "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
    return list;
}
const QStringList& ParityList() {
    static const QStringList list = {"None", "Odd", "Even", "Mark", "Space"};
    return list;
}
const QStringList& DataBitsList() {
    static const QStringList list = {"4", "5", "6", "7", "8"};
    return list;
}
const QStringList& StopBitsList() {
    static const QStringList list = {"1", "1,5", "2"};
    return list;
}

TSerialDOutPort::TSerialDOutPort() {
    name = tr3("8-Bit Digital Ausgang", "8 bit digital output", "Sortie digitale 8 bits");
    for (int i = 0; i < 8; ++i) addPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("DO%1").arg(i), 0.0L, 5.0L, false);
    setInputFlag(false);
}

TSerialDInPort::TSerialDInPort() {
    name = tr3("8-Bit Digitaleingang", "8 bit digital input", "Entrée digitale 8 bits");
    for (int i = 0; i < 8; ++i) addPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("DI%1").arg(i), 0.0L, 5.0L, false);
    setInputFlag(true);
}

TSerialInterface::TSerialInterface() {
    name = tr3("Serielle Schnittstelle", "Serial interface", "Interface série");
}

std::shared_ptr<TCate> TSerialInterface::SharedComm() {
    std::shared_ptr<TCate>& entry = SerialPortTable[comNumber];
    if (!entry) {
        entry = std::make_shared<TCate>();
        // closePort calls SharedComm again; the entry is already filled by then, so that call
        // returns it instead of recursing.
        closePort();
    }
    return entry;
}

void TSerialInterface::closePort() {
    const std::shared_ptr<TCate> comm = SharedComm();
    if (comm->Port() != NoPort) comm->SetPort(NoPort);
}

void TSerialInterface::SelectComPort(int n) {
    if (n < 0 || n >= kSerialPortTableSize || n == comNumber) return;
    if (!SerialPortTable[size_t(n)]) {
        SerialPortTable[size_t(n)] = std::make_shared<TCate>();
        // comNumber still names the old line here, so it is the old line that is made sure of and
        // then closed.
        SharedComm();
        closePort();
    }
    // The settings move along with the interface: the entry for n takes them over whether it was
    // just made or already there.
    if (const std::shared_ptr<TCate> current = SerialPortTable[comNumber]) {
        TCate& next = *SerialPortTable[size_t(n)];
        next.SetBaudRate(current->BaudRate());
        next.SetParity(current->Parity());
        next.SetDatabits(current->Databits());
        next.SetStopbits(current->Stopbits());
        SerialPortTable[comNumber].reset();
    }
    // Changed only now, because the steps above still find the old entry through comNumber.
    comNumber = uint16_t(n);
    address = uint16_t(n);
    // Bound at once: the ports never keep an entry the table has let go.
    applyAddress();
}

void TSerialInterface::applyAddress() {
    bound_ = SharedComm();
    for (const auto& port : ports)
        if (auto* serial = dynamic_cast<TSerialPort*>(port.get())) serial->portComm = bound_;
}

void TSerialInterface::SimStart() {
    // A line that is not open gives up its port number first, so that the comparison below finds a
    // difference and SetPort tries to open it again.
    if (!SharedComm()->IsOpen()) closePort();
    applyAddress();
    TCate& comm = *bound_;
    if (comm.Port() != comNumber) {
        // A port that cannot be opened does not stop the run: the line goes back to NoPort and the
        // start continues.
        try {
            comm.SetPort(comNumber);
        } catch (const ECommError&) {
            if (comm.Port() != NoPort) {
                try {
                    comm.SetPort(NoPort);
                } catch (const ECommError&) {
                }
            }
        }
    }
    TIOInterface::SimStart();
}

void TSerialInterface::SimStop() {
    TIOInterface::SimStop();
    // An interface that was never bound has no line to purge or close.
    if (!bound_) return;
    bound_->PurgeRx();
    bound_->PurgeTx();
    bound_->SetPort(NoPort);
}

void TSerialInterface::resetPins() {
    applyAddress();
    const std::shared_ptr<TCate> comm = bound_;
    const int was = comm->Port();
    // Closing and reopening resets the line; one that had no port stays closed.
    comm->SetPort(NoPort);
    applyAddress();
    if (was != NoPort) {
        try {
            comm->SetPort(was);
        } catch (const ECommError&) {
        }
    }
    applyAddress();
    char byte = 0;
    // Drops what was received so far; a read that returns nothing ends the loop even if the queue
    // still reports bytes.
    while (comm->CommInQueue() > 0 && comm->CommRead(&byte, 1) > 0) {
    }
    TIOInterface::resetPins();
}

void TSerialInterface::getKonfigData() {
    TIOInterface::getKonfigData();
    const std::shared_ptr<TCate> comm = SharedComm();
    KonfigBaudIndex = comm->BaudRate();
    KonfigParityIndex = comm->Parity();
    KonfigDataBitsIndex = comm->Databits();
    KonfigStopBitsIndex = comm->Stopbits();
    comChoice = comNumber;
    // Built once. "None" takes row 0, so a row number is the COM number itself, and applyKonfig
    // can pass comChoice on as it is.
    if (comList.isEmpty()) {
        comList.append(Translate(QStringLiteral("Kein")));
        for (int i = 1; i <= HighestComNumber(); ++i) comList.append(QStringLiteral("COM %1").arg(i));
    }
    if (konfigDialog) {
        konfigDialog->Caption = BiboName();
        konfigDialog->AddCombo(QStringLiteral("COM"), comChoice, comList, 90);
    }
}

void TSerialInterface::applyKonfig() {
    TIOInterface::applyKonfig();
    // The port is chosen first, since SelectComPort copies the old line's settings to the new one;
    // the chosen settings then overwrite them there.
    SelectComPort(comChoice);
    TCate& comm = *SharedComm();
    try {
        comm.SetBaudRate(KonfigBaudIndex);
        comm.SetDatabits(KonfigDataBitsIndex);
        comm.SetParity(KonfigParityIndex);
        comm.SetStopbits(KonfigStopBitsIndex);
    } catch (const ECommError&) {
        // A width the open device cannot take stays stored; the line keeps its last settings.
    }
    rebuildPinList();
}

void TSerialInterface::buildInfoLines() {
    infoLines.clear();
    infoLines.append(comNumber <= 0 ? name + QStringLiteral(": keine")
                                    : name + QStringLiteral(": Com ") + QString::number(comNumber));
}

void TSerialInterface::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    ini.WriteInteger(section, QStringLiteral("COM"), comNumber);
}

void TSerialInterface::loadSettings(const IniFile& ini, const QString& section) {
    int com = 0;
    if (ReadComSetting(ini, section, *this, com)) SelectComPort(com);
}

void SetPlainByteLine(TCate& comm, int baudIndex) {
    // The modes first: the settings below apply them, and a meter's mode would drive DTR or RTS.
    comm.Multimeter = false;
    comm.BisteGDM = false;
    comm.SetBaudRate(baudIndex);
    // List positions again: 4 means 8 data bits, followed by no parity and 1 stop bit.
    comm.SetDatabits(4);
    comm.SetParity(0);
    comm.SetStopbits(0);
}

void WriteRecordWithRawCom(const TSerialInterface& in, ValueWriter& writer) {
    // The qualified call bypasses overrides in derived classes, so the record is the base one plus
    // a single byte, which ReadRecordWithRawCom takes back in the same order.
    in.TSerialInterface::writeToStream(writer);
    writer.WriteRawUInt8(uint8_t(in.comNumber));
}

void ReadRecordWithRawCom(TSerialInterface& in, ValueReader& reader) {
    // Counted before the stream is read, so that the check afterwards compares with the pins the
    // interface had.
    const std::vector<size_t> counts = portPinCounts(in);
    in.TSerialInterface::readFromStream(reader);
    expectPortPinCounts(reader, in, counts);
    in.SelectComPort(reader.ReadRawUInt8());
    // Needed even after SelectComPort, which returns early without binding when the number is
    // unchanged.
    in.applyAddress();
}
