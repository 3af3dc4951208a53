/*
 * Lets a running sheet act outside itself: one component starts or opens a file when its input
 * falls, the other sends its input value with a command number to a named window. Calculate()
 * decides when to act and goes through Launcher() or Messenger(), which hand out an installed
 * object or else a built-in default. LaunchFile() holds the rules for each verb, and the launcher
 * object carries out the single steps. DescribeActiveContent() reports what a component would do
 * without doing it.
 */
#include "components/analog/RunProgram.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "components/common/Conventions.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Colors.h"
#include "core/services/Conversions.h"
#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/Rounding.h"

namespace {

// Neither object is owned here: whoever installs one must keep it alive until it is replaced or
// null is set, which brings back the default.
ProgramLauncher* installedLauncher = nullptr;
WindowMessenger* installedMessenger = nullptr;

class NoWindowMessenger : public WindowMessenger {
public:
    void Send(const QString&, uint32_t, uint32_t, int32_t) override {}
};

// The symbols of both classes: red while selected, else the component's colour.
QColor SymbolColour(const TIOBauteil& c) {
    return c.Selected ? QColor(Qt::red) : ToQColor(TColor(c.Colour));
}

}  // namespace

// ---------------------------------------------------------------- launching

ProgramLauncher& Launcher() {
    static DesktopLauncher desktop;
    return installedLauncher ? *installedLauncher : desktop;
}

void SetLauncher(ProgramLauncher* launcher) {
    installedLauncher = launcher;
}

// The output file can be set on a QProcess object before the start; the started program lives on
// after that object is gone.
void DesktopLauncher::StartDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!outputFile_.isEmpty()) process.setStandardOutputFile(outputFile_);
    process.startDetached();
}

void DesktopLauncher::OpenLocal(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString DesktopLauncher::FindExecutable(const QString& name) const {
    return QStandardPaths::findExecutable(name);
}

bool DesktopLauncher::IsExecutable(const QString& path) const {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool DesktopLauncher::IsFolder(const QString& path) const {
    return QFileInfo(path).isDir();
}

// An unknown verb, an empty file name or a window state other than the three does nothing. The
// state is only tested here and not passed to the launcher. The parameters count only when a
// program is started, not when a file is opened, explored or printed.
void LaunchFile(ProgramLauncher& launcher, const QString& verb, const QString& file, const QString& parameters,
                int windowState) {
    if (windowState != kWindowNormal && windowState != kWindowMinimised && windowState != kWindowMaximised) return;
    if (file.isEmpty()) return;
    const QString v = verb.trimmed().toUpper();
    if (v.isEmpty() || v == QLatin1String("OPEN")) {
        // A bare program name is looked for on the search path, as a shell would.
        QString program = file;
        // A name with a slash, or one that exists in the current directory, is taken as it stands.
        // If the search finds nothing the result is empty, both tests below fail and nothing
        // happens.
        if (!file.contains(QLatin1Char('/')) && !QFileInfo::exists(file)) program = launcher.FindExecutable(file);
        // The order matters: what can be run is run, and only the rest, folders included, is
        // opened by the desktop. Parameters are split at spaces outside double quotes, so -t "a b"
        // gives two arguments.
        if (!program.isEmpty() && launcher.IsExecutable(program))
            launcher.StartDetached(program, QProcess::splitCommand(parameters));
        else if (QFileInfo::exists(file))
            launcher.OpenLocal(file);
    } else if (v == QLatin1String("EXPLORE")) {
        if (launcher.IsFolder(file)) launcher.OpenLocal(file);
    } else if (v == QLatin1String("PRINT")) {
        // Printing needs an existing file, and without an lp command on the search path nothing is
        // started.
        if (launcher.IsFolder(file) || !QFileInfo::exists(file)) return;
        const QString lp = launcher.FindExecutable(QStringLiteral("lp"));
        if (!lp.isEmpty()) launcher.StartDetached(lp, {file});
    }
}

// ---------------------------------------------------------------- TBTEXE

TBTEXE::TBTEXE() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "EXE";
    HasProperties = true;
    HelpContext = 18555;
    // Layout 6 is the one SaveToStream() writes, with the action last; LoadFromStream() picks its
    // branch by this number.
    DatenVersion = 6;
}

QString TBTEXE::GetDefaultCaption() const {
    return tr3("Programm starten", "Execute", "Exécuter");
}

QString TBTEXE::GetHint() const {
    // Backslashes are turned first, so that C:\Tools\app.exe gives app.exe even where only the
    // slash separates folders. It is done on a copy; FileName keeps its spelling.
    const QString part = QFileInfo(QString(FileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return part.isEmpty() ? TGrundBT::GetHint() : TGrundBT::GetHint() + QLatin1Char('\r') + part;
}

void TBTEXE::NameInputs() {
    Inputs[0].SetName(QStringLiteral("|E"));
}

void TBTEXE::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    canvas.save();
    canvas.setFont(ArialOfCellHeight(40));
    canvas.setPen(SymbolColour(*this));
    canvas.drawText(QPointF(m.x() - 10, m.y() - 34 + QFontMetricsF(canvas.font()).ascent()),
                    QStringLiteral("X"));
    canvas.restore();
}

void TBTEXE::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteString(FileName);
    writer.WriteString(Parameters);
    writer.WriteInteger(WindowState);
    writer.WriteString(Action);
}

void TBTEXE::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    const QString text = reader.ReadString();
    if (DatenVersion <= 4) {
        // Old records hold `"program" parameters` in one text. It is split before the data-file
        // lookup, which would otherwise turn the whole text into one file name.
        const qsizetype quote = text.lastIndexOf(QLatin1Char('"'));
        // In "prog.exe" /s the last quote is at index 9: characters 1 to 8 are the program, and
        // the parameters start at 11, past the quote and the space. A lone quote at the start is
        // no pair and takes the other branch.
        if (text.startsWith(QLatin1Char('"')) && quote > 0) {
            FileName = FindDataFile(text.mid(1, quote - 1));
            Parameters = text.mid(quote + 2, 255);
        } else {
            FileName = FindDataFile(text);
        }
        WindowState = kWindowMaximised;
        // An empty action counts as OPEN in LaunchFile().
        Action.clear();
        return;
    }
    FileName = FindDataFile(text);
    Parameters = reader.ReadString();
    WindowState = uint8_t(reader.ReadInteger());
    Action = DatenVersion >= 6 ? reader.ReadString() : QString();
}

int TBTEXE::ShowProperties() {
    // Drop-down items in the order Maximised, Normal, Minimised.
    static constexpr uint8_t kStateOfItem[] = {kWindowMaximised, kWindowNormal, kWindowMinimised};
    // A state outside the three shows as Normal.
    int item = WindowState == kWindowMaximised ? 0 : WindowState == kWindowMinimised ? 2 : 1;
    const QString file = Translate(QStringLiteral("Datei"));
    const QString filter = file + QStringLiteral(" (*.*)|*.*");
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddFile(file + QStringLiteral(" [*.*]"), FileName, 0, 300, filter, QString());
    page.AddFile(Translate(QStringLiteral("Parameter")), Parameters, 0, 300, filter, QString());
    page.AddCombo(Translate(QStringLiteral("Fenster")), item,
                  {Translate(QStringLiteral("Maximiert")), Translate(QStringLiteral("Normal")),
                   Translate(QStringLiteral("Minimiert"))},
                  80);
    page.AddEditCombo(Translate(QStringLiteral("Aktion")), Action,
                      {QStringLiteral("OPEN"), QStringLiteral("PRINT"), QStringLiteral("EXPLORE")}, 80);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The window state goes through a local index, so it is taken over only after OK.
    if (result == mrOk && item >= 0 && item < 3) WindowState = kStateOfItem[item];
    return result;
}

void TBTEXE::SimStart() {
    // An input that is low from the start must not count as a fall; it has to go high first.
    input_.Previous = false;
}

void TBTEXE::Calculate() {
    // Acting on the edge starts the program once per fall; acting on the level would start it
    // again in each step while the input stays low.
    if (input_.Falling(GetInputBit(0))) LaunchFile(Launcher(), Action, FileName, Parameters, WindowState);
}

void TBTEXE::DescribeActiveContent(ActiveContent& out) const {
    // Split as in LaunchFile(), so the report shows the arguments the program would get. Without a
    // file name nothing can be launched, so nothing is reported.
    if (!FileName.isEmpty()) out.RunsProgram(FileName, QProcess::splitCommand(Parameters), Action);
}

// ---------------------------------------------------------------- TBtSendMessage

WindowMessenger& Messenger() {
    static NoWindowMessenger none;
    return installedMessenger ? *installedMessenger : none;
}

void SetMessenger(WindowMessenger* messenger) {
    installedMessenger = messenger;
}

TBtSendMessage::TBtSendMessage() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "VR";
    HasProperties = true;
    HelpContext = 18565;
}

QString TBtSendMessage::GetDefaultCaption() const {
    return QStringLiteral("Vardoline 2.0\rmessage");
}

QString TBtSendMessage::GetHint() const {
    return TGrundBT::GetHint() + QStringLiteral("\rMSG = ") + QString::number(Command);
}

void TBtSendMessage::NameInputs() {
    Inputs[0].SetName(QStringLiteral("E"));
}

void TBtSendMessage::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    const int cx = m.x(), cy = m.y();
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(SymbolColour(*this), 2));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRect(QPoint(cx - 10, cy - 24), QPoint(cx, cy - 4)));
    const QPoint cone[] = {{cx, cy - 24}, {cx + 10, cy - 34}, {cx + 10, cy + 6}, {cx, cy - 4}};
    canvas.drawPolyline(cone, 4);
    canvas.restore();
}

// The position in this list is the command number that is stored and sent, so a label put in or
// taken out shifts the meaning of those after it. There are 54 entries, 0 to 53, and the bound in
// ShowProperties() repeats that count.
QStringList TBtSendMessage::CommandList() {
    const QString l = Translate(QStringLiteral("Links")), r = Translate(QStringLiteral("Rechts"));
    const QString freq = QStringLiteral("Freq. "), vol = QStringLiteral("Vol. ");
    QStringList labels;
    for (const QString& side : {l, r}) labels << freq + side + " +" << freq + side + " -";
    for (const QString& side : {l, r}) labels << freq + side + " +1Hz" << freq + side + " -1Hz";
    labels << freq + l + "=" + r;
    for (const QString& side : {l, r}) labels << vol + side + " +" << vol + side + " -";
    for (const QString& side : {l, r}) labels << vol + side + " +0,1%" << vol + side + " -0,1%";
    labels << vol + l + "=" + r;
    // Seven entries per side, with Mute last: 18 to 24 for the left, 25 to 31 for the right.
    for (const QString& side : {l, r}) {
        for (const char* db : {"  0dB", " -3dB", " -6dB", " -10dB", " -20dB", " -30dB"})
            labels << side + QLatin1String(db);
        labels << QStringLiteral("Mute ") + side;
    }
    labels << QStringLiteral("dB ") + l + "=" + r;
    for (const char* fixed : {"Power On/Off", "Mod. Start", "Mod. Stop", "Mod. Loop", "Mod. FM", "Mod. AM",
                              "Mod. Noise"})
        labels << QLatin1String(fixed);
    labels << freq + l << freq + r << vol + l << vol + r;
    labels << QStringLiteral("Phase ") + l + "/" + r;
    for (const char* fixed : {"LFO Mode", "LFO Duration", "Mod. Freq. Max.", "Mod. Freq. Min.", "Mod. AM %"})
        labels << QLatin1String(fixed);
    labels << QStringLiteral("Freq. Mode ") + l << QStringLiteral("Freq. Mode ") + r;
    labels << QStringLiteral("Wave ") + l << QStringLiteral("Wave ") + r;
    QStringList items;
    for (int i = 0; i < labels.size(); ++i) items << QString::number(i) + QStringLiteral(" - ") + labels[i];
    return items;
}

void TBtSendMessage::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    // The 16 bits pass through a signed type and back unchanged: 40000 is stored as -25536 and
    // loads as 40000.
    writer.WriteRawInt16(int16_t(Command));
}

void TBtSendMessage::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Command = uint16_t(reader.ReadRawInt16());
}

int TBtSendMessage::ShowProperties() {
    int item = Command;
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddCombo(Translate(QStringLiteral("Funktion")) + QStringLiteral(" [wparam]"), item, CommandList(), 160);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    if (result == mrOk && item >= 0 && item < 54) Command = uint16_t(item);
    return result;
}

void TBtSendMessage::SimStart() {
    // A start value that differs from usual inputs, so the first step sends the current value
    // unless it is -30000 itself.
    previous_ = -30000.0L;
}

void TBtSendMessage::DescribeActiveContent(ActiveContent& out) const {
    const QStringList commands = CommandList();
    out.SendsWindowMessage(QStringLiteral("TVardoline"),
                           Command < commands.size() ? commands[Command] : QString::number(Command));
}

void TBtSendMessage::Calculate() {
    const Extended v = GetInputValue(0);
    // Compared before rounding: going from 2.4 to 2.3 sends 2 a second time, while an unchanged
    // input sends nothing.
    if (v == previous_) return;
    if (v > -65535.0L && v < 65535.0L)
        Messenger().Send(QStringLiteral("TVardoline"), kWmUser, Command, int32_t(RoundHalfEven(v)));
    // Values outside the range are remembered too, though not sent: the inputs 5, 70000, 5 send 5
    // twice.
    previous_ = v;
}

void registerRunProgramClasses(ClassRegistry& registry) {
    registry.Register<TBTEXE>(QStringLiteral("TBTEXE"));
    registry.Register<TBtSendMessage>(QStringLiteral("TBtSendMessage"));
}
