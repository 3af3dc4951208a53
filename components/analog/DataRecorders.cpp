#include "components/analog/DataRecorders.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QtEndian>
#include <cstring>

#include "components/common/Conventions.h"
#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/FileIO.h"

namespace {

QString ChannelName(const char* letter, int channel) {
    return (QLatin1String(letter) + QString::number(channel)).left(10);
}

QString DataFolder() {
    return ProgramPath(QStringLiteral("Data"));
}

// 256 MiB: eight channels sampled every millisecond for more than two hours.
constexpr qint64 kMaxSampleFileBytes = qint64(256) << 20;

}  // namespace

// ---------------------------------------------------------------- TBTMesswertRecorder

TBTMesswertRecorder::TBTMesswertRecorder() {
    DesignatorPrefix = "REC";
    HelpContext = 18560;
    HasProperties = true;
    DateiPraefix = tr3("Datei", "File", "Fichier");
    for (TFormat& f : Formats) {
        f.Flags = fmt::kFixed;
        f.Digits = 4;
        f.Decimals = 2;
    }
    SetKanaele(1);
    SetOutputCount(0);
}

QString TBTMesswertRecorder::GetDefaultCaption() const {
    return tr3("Messwert-\rRekorder", "Data recorder", "Enregistreur\rde données");
}

QString TBTMesswertRecorder::GetHint() const {
    QString hint = TGrundBT::GetHint();
    if (!DateiPraefix.isEmpty()) hint += QStringLiteral("\r\"") + DateiPraefix + QLatin1Char('"');
    return hint;
}

void TBTMesswertRecorder::SetKanaele(int32_t n) {
    Kanaele = n;
    SetInputCount(n + 2);
}

void TBTMesswertRecorder::NameInputs() {
    const int n = InputCount - 2;
    for (int k = 0; k < n; ++k) Inputs[k].SetName(ChannelName("E", k + 1));
    Inputs[n].SetName(QStringLiteral("|Add"));
    Inputs[n + 1].SetName(QStringLiteral("/RST"));
}

void TBTMesswertRecorder::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    DrawMarkText(canvas, *this, m.x() - 38, m.y() - 32, 36,
                 LanguageIndex == 0 ? QStringLiteral("MWR") : QStringLiteral("REC"));
}

void TBTMesswertRecorder::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteInteger(Kanaele);
    writer.WriteString(DateiPraefix);
    writer.WriteBoolean(RecordDate);
    writer.WriteBoolean(RecordTime);
    writer.WriteBoolean(Overwrite);
    for (int k = 0; k < Kanaele; ++k) Formats[k].WriteFormat(writer);
}

void TBTMesswertRecorder::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    SetKanaele(reader.ReadCount(1, kMaxChannels, "channel count"));
    DateiPraefix = reader.ReadString();
    RecordDate = reader.ReadBoolean();
    RecordTime = reader.ReadBoolean();
    Overwrite = reader.ReadBoolean();
    if (reader.Version() >= 40)
        for (int k = 0; k < Kanaele; ++k) Formats[k].ReadFormat(reader);
}

int TBTMesswertRecorder::ShowProperties() {
    int n = Kanaele;
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    if (PinCountsEditable()) page.AddSpin(Translate(QStringLiteral("Kanäle")), n, 1, kMaxChannels, 64);
    page.AddEdit(Translate(QStringLiteral("Dateipräfix")), DateiPraefix, 0, 120);
    page.AddCheck(Translate(QStringLiteral("Datei überschreiben")), Overwrite);
    page.AddCheck(Translate(QStringLiteral("Zeit aufzeichnen")), RecordTime);
    page.AddCheck(Translate(QStringLiteral("Datum aufzeichnen")), RecordDate);
    page.AddCaption(Translate(QStringLiteral("Format")));
    for (int k = 0; k < Kanaele; ++k)
        page.AddFormat(Translate(QStringLiteral("Kanal")) + QLatin1Char(' ') + QString::number(k + 1),
                       Formats[k]);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    SetKanaele(n);
    return result;
}

QString TBTMesswertRecorder::NextFileName() const {
    // The prefix comes from the project: made a plain file name, it cannot lead out of "Data".
    const QString prefix = QStringLiteral("Data\\") + MakeValidFileName(DateiPraefix);
    if (Overwrite) return ProgramPath(prefix + QStringLiteral(".TXT"));
    for (int m = 1;; ++m) {
        const QString name = ProgramPath(prefix + QString::number(m) + QStringLiteral(".TXT"));
        if (!QFileInfo::exists(name)) return name;
    }
}

void TBTMesswertRecorder::DescribeActiveContent(ActiveContent& out) const {
    out.WritesFile(NextFileName());
}

void TBTMesswertRecorder::BeginFile() {
    QDir().mkpath(DataFolder());
    CurrentFile = NextFileName();
    failure_.Check(CurrentFile, judged_.Replace(CurrentFile, QByteArray()));
}

void TBTMesswertRecorder::SimStart() {
    failure_.Reset();
    add_.Previous = false;
    reset_.Previous = false;
    judged_.Judge(NextFileName());
    BeginFile();
}

QString TBTMesswertRecorder::Line() const {
    QStringList fields;
    for (int k = 0; k < Kanaele; ++k) {
        const TFormat& f = Formats[k];
        fields << ((f.Flags & fmt::kUnformatted) ? GetInputText(k) : f.FormatValue(GetInputValue(k)));
    }
    const SystemFormats& system = CurrentSystemFormats();
    const QDateTime now = CurrentClock().Now();
    if (RecordTime) fields << system.locale.toString(now.time(), system.longTimeFormat);
    if (RecordDate) fields << system.locale.toString(now.date(), system.shortDateFormat);
    return fields.join(u';') + QStringLiteral("\r\n");
}

void TBTMesswertRecorder::Calculate() {
    const bool a = GetInputBit(Kanaele);
    const bool r = GetInputBit(Kanaele + 1);
    const bool wasReset = reset_.Previous;
    const bool added = add_.Falling(a);
    reset_.Previous = r;
    if (r) {
        if (added) failure_.Check(CurrentFile, judged_.Append(CurrentFile, cp1252::encode(Line())));
    } else if (wasReset) {
        if (Overwrite) {
            failure_.Check(CurrentFile, judged_.Replace(CurrentFile, QByteArray()));
        } else {
            BeginFile();
        }
    }
}

// ---------------------------------------------------------------- TBTSampler

TBTSampler::TBTSampler() : temp_(QDir::tempPath() + QStringLiteral("/SMPXXXXXX")) {
    DesignatorPrefix = "SMP";
    HelpContext = 18575;
    HasProperties = true;
    SampleFile = ProgramPath(QStringLiteral("DATA\\SAMPLE.SMP"));
    // The file exists from now on and is removed with the component.
    if (temp_.open()) temp_.close();
    SetKanaele(4);
}

QString TBTSampler::GetDefaultCaption() const {
    return tr3("Sampler", "Sampler", "Sampleur");
}

QString TBTSampler::GetHint() const {
    QString hint = TGrundBT::GetHint();
    const QString file = FilePart(SampleFile);
    if (RecordToFile && !file.isEmpty()) hint += QLatin1Char('\r') + file;
    return hint + QStringLiteral("\rT = ") + QString::number(Intervall) + QStringLiteral(" ms");
}

void TBTSampler::SetKanaele(int32_t n) {
    Kanaele = n;
    SetInputCount(n + 2);
    SetOutputCount(n + 2);
}

void TBTSampler::NameInputs() {
    Inputs[kRun].SetName(QStringLiteral("RUN"));
    Inputs[kPlayRecord].SetName(QStringLiteral("P/R"));
    for (int k = kFirstChannel; k < InputCount; ++k) Inputs[k].SetName(ChannelName("E", k - 1));
}

void TBTSampler::NameOutputs() {
    const int n = OutputCount - 2;
    for (int j = 0; j < n; ++j) Outputs[j].SetName(ChannelName("A", n - j));
    Outputs[n].SetName(QStringLiteral("PLY"));
    Outputs[n + 1].SetName(QStringLiteral("REC"));
}

void TBTSampler::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    DrawMarkText(canvas, *this, m.x() - 38, m.y() - 32, 36, QStringLiteral("SMP"));
}

void TBTSampler::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteInteger(Kanaele);
    writer.WriteInteger(Intervall);
    writer.WriteBoolean(RecordToFile);
    writer.WriteBoolean(Loop);
    writer.WriteString(SampleFile);
}

void TBTSampler::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    SetKanaele(reader.ReadCount(1, kMaxChannels, "channel count"));
    Intervall = reader.ReadInteger();
    RecordToFile = reader.ReadBoolean();
    Loop = reader.ReadBoolean();
    SampleFile = reader.ReadString();
}

int TBTSampler::ShowProperties() {
    int n = Kanaele;
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    if (PinCountsEditable()) page.AddSpin(Translate(QStringLiteral("Kanäle")), n, 1, kMaxChannels, 64);
    page.AddSpin(Translate(QStringLiteral("Abtastrate")) + QStringLiteral(" [ms]"), Intervall, 1, 1000, 64);
    page.AddCheck(Translate(QStringLiteral("Wiedergabeschleife")), Loop);
    page.AddCheck(Translate(QStringLiteral("Aufzeichnung in Datei")), RecordToFile);
    page.AddSaveFile(Translate(QStringLiteral("Datei")) + QStringLiteral(" [*.smp]"), SampleFile, 0, 200,
                     QStringLiteral("Sample (*.smp *.SMP)|*.smp *.SMP"), QStringLiteral("SMP"));
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    SetKanaele(n);
    return result;
}

QStringList TBTSampler::BundledFiles() const {
    if (!RecordToFile || SampleFile.isEmpty()) return {};
    return {SampleFile};
}

void TBTSampler::DescribeActiveContent(ActiveContent& out) const {
    if (RecordToFile && !SampleFile.isEmpty()) out.WritesFile(DataFileToWrite(SampleFile));
}

void TBTSampler::SimStart() {
    run_.Previous = false;
    judged_.Judge(SampleFile.isEmpty() ? QString() : DataFileToWrite(SampleFile));
}

void TBTSampler::SimStop() {
    TGrundBT::SimStop();
    active_ = false;
    recording_ = false;
    SetOutputBit(RecordOutput(), false);
    SetOutputBit(PlayOutput(), false);
    CloseStream();
}

void TBTSampler::CloseStream() {
    stream_.reset();
    // The recording is the user's measurement, kept in the temporary file until the run input
    // falls or played back later: a close that failed is told.
    failure_.Check(temp_.fileName(), recordFile_.Close());
}

void TBTSampler::DriveStatus(bool playRecord) {
    SetOutputBit(PlayOutput(), active_ && !playRecord);
    SetOutputBit(RecordOutput(), active_ && playRecord);
}

void TBTSampler::SaveSampleFile() {
    // The recording is the user's measurement: a copy that did not reach the disk is told, also
    // one refused because the name leads elsewhere than the start judged, or because the
    // recording could not be read. It is copied a piece at a time: a recording of hours takes
    // no more memory than one piece.
    const QString file = DataFileToWrite(SampleFile);
    if (const int error = judged_.ReplaceWithCopy(file, temp_.fileName())) ReportWriteFailure(file, error);
}

void TBTSampler::LoadSampleFile() {
    SampleFile = FindDataFile(SampleFile);
    QByteArray bytes;
    // Played back are whole records up to a bound (hours of samples): a device named as the
    // file, or any huge file, must not fill the memory of the program.
    const qint64 record = qint64(Kanaele) * 4;
    ReadFileStart(SampleFile, bytes, kMaxSampleFileBytes / record * record);
    SaveFileBytes(temp_.fileName(), bytes);
}

void TBTSampler::Calculate() {
    const bool run = GetInputBit(kRun);
    const bool playRecord = GetInputBit(kPlayRecord);
    if (run_.Changed(run)) {
        active_ = run;
        lastSample_.reset();
        if (!run) {
            CloseStream();
            if (recording_ && RecordToFile) SaveSampleFile();
            recording_ = false;
        } else {
            if (playRecord) {
                // A new recording: its first failed write is told.
                failure_.Reset();
                failure_.Check(temp_.fileName(), recordFile_.Create(temp_.fileName()));
                recording_ = true;
            } else {
                if (RecordToFile) LoadSampleFile();
                stream_ = std::make_unique<QFile>(temp_.fileName());
                stream_->open(QIODevice::ReadOnly);
            }
        }
        DriveStatus(playRecord);
    }
    if (!active_ || recording_)
        for (int k = 1; k <= Kanaele; ++k)
            SetOutputValue(ChannelOutput(k), GetInputValue(kFirstChannel + k - 1));
    if (!active_) return;

    const Clock& clock = CurrentClock();
    const int64_t now = clock.PerfCounter();
    if (lastSample_ &&
        Extended(now - *lastSample_) * 1000.0L / Extended(clock.PerfFrequency()) < Extended(Intervall))
        return;
    lastSample_ = now;
    if (recording_) {
        QByteArray record(Kanaele * 4, Qt::Uninitialized);
        for (int k = 0; k < Kanaele; ++k) {
            const float value = float(GetInputValue(kFirstChannel + k));
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            qToLittleEndian(bits, record.data() + 4 * k);
        }
        if (recordFile_.IsOpen()) failure_.Check(temp_.fileName(), recordFile_.Append(record));
        return;
    }
    for (int k = 1; k <= Kanaele; ++k) {
        char bytes[4];
        if (!stream_ || stream_->read(bytes, 4) != 4) {
            if (Loop && stream_)
                stream_->seek(0);
            else
                active_ = false;
            DriveStatus(playRecord);
            return;
        }
        const uint32_t bits = qFromLittleEndian<uint32_t>(bytes);
        float value;
        std::memcpy(&value, &bits, 4);
        SetOutputValue(ChannelOutput(k), Extended(value));
    }
}

void registerDataRecorderClasses(ClassRegistry& registry) {
    registry.Register<TBTMesswertRecorder>(QStringLiteral("TBTMesswertRecorder"));
    registry.Register<TBTSampler>(QStringLiteral("TBTSampler"));
}
