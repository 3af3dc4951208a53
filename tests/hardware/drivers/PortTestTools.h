#pragma once
// What the tests of the port-I/O drivers share: a port space that logs every access while
// device models answer the reads, the log as text to compare with a table written from the
// register descriptions ("outb(378,FF)", "inb(37A)=F5"), with notes of the test between the
// accesses, and the record of a hardware component under an old class name.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/framework/BTHardware.h"
#include "platform/PortAccess.h"
#include "support/ComponentBench.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The port space of one test: the permission map starts empty and is emptied again after.
class LoggedPorts {
public:
    LoggedPorts() {
        NT40().Reset();
        SetPortBackend(&backend);
        backend.OnRead = [this](uint16_t port, uint8_t& value) {
            if (model && model(port, value)) return true;
            const auto it = answers.find(port);
            if (it == answers.end()) return false;
            value = it->second;
            return true;
        };
    }
    ~LoggedPorts() {
        NT40().Reset();
        SetPortBackend(nullptr);
    }
    LoggedPorts(const LoggedPorts&) = delete;
    LoggedPorts& operator=(const LoggedPorts&) = delete;

    // A line of the test's own between the accesses ("1 ms" from a wait).
    void Note(const QString& text) { notes_.push_back({backend.ops.size(), text}); }

    // The accesses and notes since the last call, in order.
    QStringList Take() {
        QStringList lines;
        size_t note = 0;
        for (size_t i = 0; i <= backend.ops.size(); ++i) {
            while (note < notes_.size() && notes_[note].first == i) lines << notes_[note++].second;
            if (i == backend.ops.size()) break;
            const PortOp& op = backend.ops[i];
            const bool read = op.op == PortOpKind::In8 || op.op == PortOpKind::In16;
            const QString port = QString::number(op.port, 16).toUpper();
            const QString value = QString::number(op.value, 16).toUpper();
            const QString name = QString::fromLatin1(PortOpName(op.op));
            lines << (read ? QStringLiteral("%1(%2)=%3") : QStringLiteral("%1(%2,%3)")).arg(name, port, value);
        }
        backend.ops.clear();
        notes_.clear();
        return lines;
    }

    RecordingPortBackend backend;
    // Fixed answers of reads, by port; a port not listed reads what was written last (FFh at
    // first).
    std::map<uint16_t, uint8_t> answers;
    // A device model asked before the fixed answers: sets the value and answers true for its
    // own ports.
    std::function<bool(uint16_t port, uint8_t& value)> model;

private:
    std::vector<std::pair<size_t, QString>> notes_;
};

// The interface of a hardware component bench.
inline TIOInterface& InterfaceOf(ComponentBench& bench) {
    return *bench.As<TBTHardware>().Interface();
}

inline void SetAddress(TIOInterface& in, uint16_t address) {
    in.address = address;
    in.applyAddress();
}

// The sheet record of `c` as a file of an earlier version holds it: stored under the old
// class name `oldName`, its interface record straight after the component record.
inline QByteArray OldNameSheet(std::unique_ptr<TBauteil> c, const char* oldName) {
    const auto str = [](const QByteArray& text) { return QByteArray(1, '\x06') + char(text.size()) + text; };
    const QByteArray interfaceClass = dynamic_cast<TBTHardware&>(*c).InterfaceClassName().toLatin1();
    TPlatine source;
    source.Registry = &ProgramRegistry();
    source.AppendObject(std::move(c));
    ValueWriter w(StreamKind::Memory);
    source.WriteSheet(w, false);
    QByteArray old = w.Data();
    EXPECT_EQ(old.count(str("TBTHardware")), 1);
    EXPECT_EQ(old.count(str(interfaceClass)), 1);
    old.replace(str("TBTHardware"), str(oldName));
    old.replace(str(interfaceClass), QByteArray());
    return old;
}

// The one hardware component of a sheet read from `bytes`.
inline std::unique_ptr<TPlatine> ReadSheetBytes(const QByteArray& bytes) {
    auto sheet = std::make_unique<TPlatine>();
    sheet->Registry = &ProgramRegistry();
    ValueReader r(bytes, StreamKind::Memory, kFormatVersion);
    sheet->ReadSheet(r);
    EXPECT_TRUE(r.AtEnd());
    return sheet;
}

inline TBTHardware* OnlyHardware(const TPlatine& sheet) {
    TBTHardware* found = nullptr;
    for (const auto& o : sheet.Objects())
        if (auto* h = dynamic_cast<TBTHardware*>(o.get())) found = h;
    return found;
}

// A new hardware component of the program with a new interface of `interfaceClass`.
inline std::unique_ptr<TBTHardware> NewHardware(const char* interfaceClass) {
    std::unique_ptr<TBauteil> made = CreateHardwareComponent(QString::fromLatin1(interfaceClass));
    return std::unique_ptr<TBTHardware>(dynamic_cast<TBTHardware*>(made.release()));
}

// A component's record, as a project holds it.
inline QByteArray ComponentRecord(const TBauteil& c) {
    ValueWriter w(StreamKind::Memory);
    c.SaveToStream(w);
    return w.Data();
}

// A hardware component read from `record` as the file reader does, to the record's end; a
// damaged record throws StreamError.
inline std::unique_ptr<TBTHardware> ReadHardwareRecord(const QByteArray& record) {
    std::unique_ptr<TBauteil> object = ProgramRegistry().Create(QStringLiteral("TBTHardware"));
    ValueReader r(record, StreamKind::Memory, kFormatVersion);
    object->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    return std::unique_ptr<TBTHardware>(dynamic_cast<TBTHardware*>(object.release()));
}

// The names of a component's pins, in order.
inline QStringList PinNamesOf(const std::vector<TBauteilPin>& pins) {
    QStringList names;
    for (const TBauteilPin& p : pins) names << p.Name();
    return names;
}
