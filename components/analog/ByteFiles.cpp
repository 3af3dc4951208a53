/*
 * Moves bytes between a data bus and a file, one per clock cycle. Both Calculate methods react to
 * any change of the clock and then split by its level: one edge latches "/RST" into resetLevel_,
 * and the opposite edge moves a byte only if the latched level is high. SimStart sets up the edge
 * and reset memory both rely on; for the writer it also judges the target that later writes are
 * held to. The reader keeps its place in Position, while the writer keeps none and appends.
 */
#include "components/analog/ByteFiles.h"

#include <unistd.h>

#include <QFile>
#include <QPainter>

#include "components/common/Conventions.h"
#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/FileIO.h"

namespace {

// The carriage return starts a second line in the hint; without a file name the hint stays a
// single line.
QString FileHint(const QString& hint, const QString& fileName) {
    const QString file = FilePart(fileName);
    return file.isEmpty() ? hint : hint + QLatin1Char('\r') + file;
}

QString FileRowLabel() {
    return Translate(QStringLiteral("Datei")) + QStringLiteral(" [*.*]");
}

QString FileRowFilter() {
    return Translate(QStringLiteral("Datei")) + QStringLiteral(" (*)|*");
}

}  // namespace

// ---------------------------------------------------------------- TBTFileRead

TBTFileRead::TBTFileRead() {
    SetInputCount(2);
    SetOutputCount(9);
    DesignatorPrefix = "FileRead";
    HelpContext = 18585;
    HasProperties = true;
    FileName = ProgramPath(QStringLiteral("Data\\Bytes.txt"));
}

QString TBTFileRead::GetDefaultCaption() const {
    return tr3("Datei\rBytes lesen", "File\rRead bytes", "Fichier\rLecture octets");
}

QString TBTFileRead::GetHint() const {
    return FileHint(TGrundBT::GetHint(), FileName);
}

void TBTFileRead::NameInputs() {
    Inputs[kClock].SetName(QStringLiteral("|CLK"));
    Inputs[kReset].SetName(QStringLiteral("/RST"));
}

void TBTFileRead::NameOutputs() {
    Outputs[kEof].SetName(QStringLiteral("/EOF"));
    for (int bit = 0; bit < 8; ++bit) Outputs[DataOutput(bit)].SetName(QStringLiteral("D") + QString::number(bit));
}

void TBTFileRead::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    DrawMarkText(canvas, *this, m.x() - 20, m.y() - 34, 40, QStringLiteral("RD"));
}

void TBTFileRead::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    // Follows the base's record; LoadFromStream must read in this same order.
    writer.WriteString(FileName);
}

void TBTFileRead::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    FileName = reader.ReadString();
}

int TBTFileRead::ShowProperties() {
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddFile(FileRowLabel(), FileName, 0, 250, FileRowFilter(), QString());
    AddOptionsTail(page, *this);
    return SharedPropertyDialog().ShowModal(page);
}

QStringList TBTFileRead::BundledFiles() const {
    if (FileName.isEmpty()) return {};
    return {FileName};
}

// Bit 0 goes to the last output: 0x41 sets bits 6 and 0, that is outputs 2 and 8.
void TBTFileRead::DriveData(uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) SetOutputBit(DataOutput(bit), (byte >> bit) & 1);
}

// "/EOF" is not driven here and keeps its level until the first falling edge.
void TBTFileRead::SimStart() {
    DriveData(0);
    clock_.Previous = false;
    // With the previous level taken as high, a "/RST" that is already low at the first rising edge
    // counts as a change and clears the outputs and the position.
    resetLevel_ = previousReset_ = true;
    Position = 0;
}

void TBTFileRead::Calculate() {
    const bool c = GetInputBit(kClock);
    // Leaves at once when the clock has not changed, so changes on other inputs do not open the
    // file.
    if (!clock_.Changed(c)) return;
    if (c) {
        const bool r = GetInputBit(kReset);
        resetLevel_ = r;
        // Only the change to low rewinds. While "/RST" stays low, nothing is read, so the position
        // remains 0.
        if (r != previousReset_) {
            if (!r) {
                DriveData(0);
                Position = 0;
            }
            previousReset_ = r;
        }
        return;
    }
    // Opened at each falling edge; the end is decided before the read, so that "/EOF" falls
    // one edge after the last byte.
    FileName = FindDataFile(FileName);
    // Through the gate: a device or a FIFO is no byte file (an endless one would never give
    // "/EOF", and the open of a FIFO would wait for a writer), nor is a link out of the
    // project's folder or a hidden file.
    QFile file;
    const int fd = OpenGatedForReading(FileName);
    // On success the QFile owns the descriptor and closes it when it goes out of scope at the end
    // of this call; if the open fails, it is still ours to close.
    if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) ::close(fd);
    const bool open = file.isOpen() && file.seek(Position);
    // Set even while reset is held. For a file of 2 bytes, edges 1 and 2 see positions 0 and 1 and
    // give high, and edge 3 sees 2 < 2 fail and gives low. A file that cannot be opened gives low
    // as well.
    SetOutputBit(kEof, open && Position < file.size());
    if (resetLevel_) {
        // Remains 0 when nothing can be read, so past the end the data outputs go to zero and
        // Position stays put. Should the file grow later, reading resumes there.
        char byte = 0;
        if (open && file.read(&byte, 1) == 1) ++Position;
        DriveData(uint8_t(byte));
    }
}

// ---------------------------------------------------------------- TBTFileWrite

TBTFileWrite::TBTFileWrite() {
    SetInputCount(10);
    SetOutputCount(0);
    DesignatorPrefix = "FileWrite";
    HelpContext = 18590;
    HasProperties = true;
    // Relative, as projects store it; found in the program's "Data" folder when first used.
    FileName = QStringLiteral("DATA\\BYTES.TXT");
}

QString TBTFileWrite::GetDefaultCaption() const {
    return tr3("Datei\rBytes schreiben", "File\rWrite bytes", "Ecriture octets\rdans fichier");
}

QString TBTFileWrite::GetHint() const {
    return FileHint(TGrundBT::GetHint(), FileName);
}

void TBTFileWrite::NameInputs() {
    for (int bit = 0; bit < 8; ++bit) Inputs[bit].SetName(QStringLiteral("D") + QString::number(bit));
    Inputs[kClock].SetName(QStringLiteral("|CLK"));
    Inputs[kReset].SetName(QStringLiteral("/RST"));
}

void TBTFileWrite::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    DrawMarkText(canvas, *this, m.x() - 20, m.y() - 34, 40, QStringLiteral("WR"));
}

void TBTFileWrite::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteString(FileName);
}

void TBTFileWrite::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    FileName = reader.ReadString();
}

int TBTFileWrite::ShowProperties() {
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddSaveFile(FileRowLabel(), FileName, 0, 250, FileRowFilter(), QString());
    AddOptionsTail(page, *this);
    return SharedPropertyDialog().ShowModal(page);
}

void TBTFileWrite::SimStart() {
    failure_.Reset();
    // Judged in resolved form, because ClearFile and Calculate resolve the name in the same way
    // before they write. FileName itself is not changed here.
    judged_.Judge(FileName.isEmpty() ? QString() : DataFileToWrite(FileName));
    clock_.Previous = false;
    // Taken as high, so a rising edge that comes before any falling edge already appends its byte.
    resetLevel_ = previousReset_ = true;
}

void TBTFileWrite::ResolveName() {
    FileName = DataFileToWrite(FileName);
}

void TBTFileWrite::DescribeActiveContent(ActiveContent& out) const {
    // Resolves without storing the result, since describing must not alter the component.
    if (!FileName.isEmpty()) out.WritesFile(DataFileToWrite(FileName));
}

void TBTFileWrite::ClearFile() {
    // Without a name there is nothing to clear, and no failure is told.
    if (FileName.isEmpty()) return;
    ResolveName();
    // A file whose folder is missing stays absent; that is told as any failed write, and so is
    // a name that now leads elsewhere than the start judged.
    failure_.Check(FileName, judged_.Recreate(FileName));
}

// The mirror image of the reader: the falling edge samples "/RST", the rising edge writes. A
// change of "/RST" while the clock is high thus counts from the next falling edge on.
void TBTFileWrite::Calculate() {
    const bool c = GetInputBit(kClock);
    if (!clock_.Changed(c)) return;
    if (!c) {
        const bool r = GetInputBit(kReset);
        resetLevel_ = r;
        if (r != previousReset_) {
            // Once for each change to low, not at every edge while "/RST" stays low.
            if (!r) ClearFile();
            previousReset_ = r;
        }
        return;
    }
    // Tests the level latched at the falling edge, not the input as it is now.
    if (!resetLevel_ || FileName.isEmpty()) return;
    uint8_t byte = 0;
    // D0 is the lowest bit: D0 and D6 high give 1 + 64 = 65.
    for (int bit = 0; bit < 8; ++bit) byte |= uint8_t(GetInputBit(bit)) << bit;
    ResolveName();
    // Opened, appended to and closed at each edge: the byte is in the file at once.
    failure_.Check(FileName, judged_.Append(FileName, QByteArray(1, char(byte))));
}

// The names are the same strings that ClassName returns.
void registerByteFileClasses(ClassRegistry& registry) {
    registry.Register<TBTFileRead>(QStringLiteral("TBTFileRead"));
    registry.Register<TBTFileWrite>(QStringLiteral("TBTFileWrite"));
}
