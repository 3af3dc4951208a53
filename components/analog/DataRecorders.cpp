#include "components/analog/DataRecorders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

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

// The records a run plays back, read a piece at a time from the recording or from the sample
// file it is being copied from.
class TBTSampler::Playback {
public:
    // The first `length` bytes of `file` (none when it is null).
    Playback(std::shared_ptr<const FilePieces> file, qint64 length)
        : file_(std::move(file)), length_(length) {}

    // The next four bytes; false when fewer are left (the end of the data, or a failed read).
    bool Read(char* bytes) {
        if (used_ + 4 > buffer_.size()) {
            buffer_.remove(0, used_);
            used_ = 0;
            const qint64 most = std::min<qint64>(kPiece, length_ - position_);
            const qsizetype have = buffer_.size();
            buffer_.resize(have + qsizetype(std::max<qint64>(most, 0)));
            const qint64 n = file_ && most > 0 ? file_->ReadAt(buffer_.data() + have, most, position_) : 0;
            buffer_.resize(have + qsizetype(std::max<qint64>(n, 0)));
            position_ += std::max<qint64>(n, 0);
            if (buffer_.size() < 4) {
                // What is left of an incomplete value is passed, as a reader of the file would.
                buffer_.clear();
                return false;
            }
        }
        std::memcpy(bytes, buffer_.constData() + used_, 4);
        used_ += 4;
        return true;
    }

    void Rewind() {
        buffer_.clear();
        used_ = 0;
        position_ = 0;
    }

private:
    static constexpr qint64 kPiece = qint64(64) << 10;
    std::shared_ptr<const FilePieces> file_;
    qint64 length_;
    qint64 position_ = 0;
    QByteArray buffer_;
    qsizetype used_ = 0;
};

// A copy of the sample file into the recording, made by a thread of its own.
struct TBTSampler::SampleCopy {
    // The sample file as opened at the start of the playback (null when it could not be) and
    // the bytes of it that are copied and played.
    std::shared_ptr<const FilePieces> Source;
    qint64 Length = 0;
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Done{false};
    // Set when the sampler is gone: a failure reported late is no longer told.
    std::shared_ptr<std::atomic<bool>> Dropped = std::make_shared<std::atomic<bool>>(false);
    std::thread Worker;

    // Writes the recording `target` anew with the bytes of the source.
    void Run(const QString& target) {
        RecordFileWriter out;
        int error = out.Create(target);
        constexpr qint64 kPiece = qint64(1) << 20;
        QByteArray piece;
        for (qint64 at = 0; !error && Source && at < Length && !Cancel.load(std::memory_order_relaxed);) {
            piece.resize(qsizetype(std::min(kPiece, Length - at)));
            const qint64 n = Source->ReadAt(piece.data(), piece.size(), at);
            // The file as far as it reads: a reader of the sample file meets its end there too.
            if (n <= 0) break;
            piece.resize(qsizetype(n));
            error = out.Append(piece);
            at += n;
        }
        if (const int closed = out.Close(); !error) error = closed;
        Done = true;
        if (!error || Cancel) return;
        // Told in the user-interface thread, as every failed write is.
        auto tell = [dropped = Dropped, target, error] {
            if (!*dropped) ReportWriteFailure(target, error);
        };
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, tell, Qt::QueuedConnection);
        else
            tell();
    }
};

TBTSampler::TBTSampler() : temp_(QDir::tempPath() + QStringLiteral("/SMPXXXXXX")) {
    DesignatorPrefix = "SMP";
    HelpContext = 18575;
    HasProperties = true;
    SampleFile = ProgramPath(QStringLiteral("DATA\\SAMPLE.SMP"));
    // The file exists from now on and is removed with the component.
    if (temp_.open()) temp_.close();
    SetKanaele(4);
}

TBTSampler::~TBTSampler() {
    if (copy_) *copy_->Dropped = true;
    EndCopy();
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

void TBTSampler::EndCopy() {
    if (!copy_) return;
    copy_->Cancel = true;
    if (copy_->Worker.joinable()) copy_->Worker.join();
    copy_.reset();
}

void TBTSampler::CloseStream() {
    playback_.reset();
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
    EndCopy();
    copy_ = std::make_shared<SampleCopy>();
    // Played back are whole records up to a bound (hours of samples), never held whole: a huge
    // file must neither fill the memory nor take the time of the step. A file that cannot be
    // read (missing, a device, a FIFO) leaves an empty recording.
    auto source = std::make_shared<FilePieces>(SampleFile);
    if (!source->Error()) {
        const qint64 record = qint64(Kanaele) * 4;
        copy_->Length = std::min(source->Size(), kMaxSampleFileBytes / record * record);
        copy_->Source = std::move(source);
    }
    // The copy of up to hundreds of megabytes runs beside the step; the playback reads the same
    // bytes from the sample file meanwhile.
    const QString target = temp_.fileName();
    SampleCopy* copy = copy_.get();
    try {
        copy_->Worker = std::thread([copy, target] { copy->Run(target); });
    } catch (const std::system_error&) {
        copy->Run(target);
    }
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
                // A new recording: its first failed write is told. A copy from a sample file
                // into the recording is given up.
                EndCopy();
                failure_.Reset();
                failure_.Check(temp_.fileName(), recordFile_.Create(temp_.fileName()));
                recording_ = true;
            } else {
                if (RecordToFile) LoadSampleFile();
                // What the recording is being copied from while the copy goes on (and always in
                // the run that began it, whenever it ends), else the recording.
                if (copy_ && (RecordToFile || !copy_->Done))
                    playback_ = std::make_unique<Playback>(copy_->Source, copy_->Length);
                else
                    playback_ = std::make_unique<Playback>(
                        std::make_shared<FilePieces>(temp_.fileName(), NameRule::ProgramOwn), kAnyFileSize);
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
        if (!playback_ || !playback_->Read(bytes)) {
            if (Loop && playback_)
                playback_->Rewind();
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
