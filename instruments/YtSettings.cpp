// The y(t) recorder's settings: its properties dialog, its element record and its run-time
// state keys.
#include <QComboBox>
#include <QLabel>

#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Hotkey.h"
#include "instruments/ChartRecord.h"
#include "instruments/YtRecorder.h"
#include "platform/IniFile.h"

namespace {

// The limit is shared by the record, the dialog and the state keys, so a unit accepted by one of
// them fits the others.
constexpr int kUnitLength = 10;
// The record gained its tagged fields with format 40 and the time window with 41; before 3 the
// time-base list started six entries later.
constexpr int kVersionShortTimebase = 3;
constexpr int kVersionTaggedFields = 40;
constexpr int kVersionTimeWindow = 41;
constexpr int kTimebaseShift = 6;
// The record stores no channel count, so changing this number shifts every field after the first
// colour. Graf->Kurven must hold at least this many curves, as they are indexed without a check.
constexpr int kChannels = 4;

// These names are what saved state files contain. A renamed key makes the test pass of LoadState
// fail for existing files.
const QString kLow = QStringLiteral("yRangeLow");
const QString kHigh = QStringLiteral("yRangeHigh");
const QString kUnit = QStringLiteral("yRangeUnit");
const QString kTimebase = QStringLiteral("TimebaseIndex");
const QString kSoftscroll = QStringLiteral("Softscroll");
const QString kAutozoom = QStringLiteral("Autozoom");
const QString kControls = QStringLiteral("Controls");

}  // namespace

// Writes six bare bytes, so only a ReadReal6 at the same place in the record can read them back.
// Six bytes cannot hold the full mantissa of a double, which is why values are rounded on the way.
void WriteReal6(ValueWriter& w, double v) {
    const auto bytes = real6::encode(v);
    w.WriteRaw(bytes.data(), qsizetype(bytes.size()));
}

double ReadReal6(ValueReader& r) {
    uint8_t bytes[6];
    r.ReadRaw(bytes, 6);
    return double(real6::decode(bytes));
}

// The order of the calls is the format, and ReadPrintSettings has to follow it exactly. The number
// of comment lines goes ahead of the lines so that the reader knows where they end.
void WritePrintSettings(ValueWriter& w, const PrintSettings& p) {
    w.WriteInteger(p.DrawOffsetX);
    w.WriteInteger(p.DrawOffsetY);
    w.WriteInteger(p.PreviewOffsetX);
    w.WriteInteger(p.PreviewOffsetY);
    w.WriteInteger(p.SizePosition);
    w.WriteFloat(p.ZoomFactor);
    w.WriteString(p.Headline);
    w.WriteBoolean(p.BlackWhite);
    w.WriteBoolean(p.CenterOnPage);
    w.WriteBoolean(p.PrintBackground);
    w.WriteInteger(p.PrinterIndex);
    w.WriteInteger(p.Orientation);
    w.WriteInteger(int32_t(p.CommentLines.size()));
    for (const QString& line : p.CommentLines) w.WriteString(line);
}

// No version is passed in, so a field added here would also be expected in older records. The
// upper bound given for the line count comes from the bytes left: with 20 remaining, at most 10
// lines are admitted.
void ReadPrintSettings(ValueReader& r, PrintSettings& p) {
    p.DrawOffsetX = r.ReadInteger();
    p.DrawOffsetY = r.ReadInteger();
    p.PreviewOffsetX = r.ReadInteger();
    p.PreviewOffsetY = r.ReadInteger();
    p.SizePosition = r.ReadInteger();
    p.ZoomFactor = double(r.ReadFloat());
    p.Headline = r.ReadString();
    p.BlackWhite = r.ReadBoolean();
    p.CenterOnPage = r.ReadBoolean();
    p.PrintBackground = r.ReadBoolean();
    p.PrinterIndex = r.ReadInteger();
    p.Orientation = r.ReadInteger();
    // Each line takes at least two bytes.
    const int lines =
        r.ReadCount(0, int32_t(std::min<qint64>(r.BytesLeft() / 2, INT32_MAX)), "comment lines");
    // The settings may already hold lines from before the load; without this the new ones would be
    // added behind them.
    p.CommentLines.clear();
    for (int i = 0; i < lines; ++i) p.CommentLines.append(r.ReadString());
}

// Encodes and decodes once, so a value that was typed or read from the state keys equals what a
// save and reload of the record would give. 0.5 passes unchanged, while 0.1 comes back slightly
// different from the double.
double Stored6(Extended v) {
    return double(real6::decode(real6::encode(v).data()));
}

// ---------------------------------------------------------------- record

void TFPGraf::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    // The clamp keeps a large size from wrapping in 16 bits: a width of 40000 is stored as 32767
    // instead of -25536.
    w.WriteRawInt16(int16_t(std::clamp(width(), 0, 32767)));
    w.WriteRawInt16(int16_t(std::clamp(height(), 0, 32767)));
    WriteReal6(w, SampleInterval);
    WriteReal6(w, yRangeLow);
    WriteReal6(w, yRangeHigh);
    w.WriteRawShortString(yRangeUnit, kUnitLength);
    w.WriteRawUInt8(Graf->SoftScroll ? 1 : 0);
    w.WriteRawInt16(TimebaseIndex);

    // LoadFromStream reads the values from here on only for format 40 and later, and the time
    // window at the end only from 41. A further field belongs behind them, with its own version
    // condition in the load.
    w.WriteBoolean(Graf->AutoZoom);
    for (int i = 0; i < kChannels; ++i) w.WriteInteger(int32_t(Graf->Kurven[i]->CurveColor));
    w.WriteInteger(int32_t(Graf->PlotArea->GridLineColor));
    w.WriteInteger(int32_t(Graf->PlotArea->ZeroLineColor));
    // One text colour stands for the labels and both axes; the load hands it to all three.
    w.WriteInteger(int32_t(Graf->LabelColor()));
    for (int i = 0; i < kChannels; ++i) w.WriteInteger(Graf->Kurven[i]->PenWidth);
    w.WriteString(ExportPrefix);
    w.WriteString(ImportFile);
    w.WriteBoolean(OverwriteFile);
    w.WriteBoolean(BedienteilSichtbar);
    w.WriteInteger(Graf->TimeMode);
    WritePrintSettings(w, Graf->Print);
    w.WriteFloat(TimeWindow);
}

void TFPGraf::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    SampleInterval = ReadReal6(r);
    yRangeLow = ReadReal6(r);
    yRangeHigh = ReadReal6(r);
    yRangeUnit = r.ReadRawShortString(kUnitLength);
    Graf->SetYLabelText(yRangeUnit);
    Graf->SoftScroll = r.ReadRawUInt8() != 0;
    TimebaseIndex = r.ReadRawInt16();
    // An index of 0 in a version 2 record becomes 6. The shift has to precede ApplyTimebase, which
    // would otherwise work with the old numbering.
    if (version < kVersionShortTimebase) TimebaseIndex = int16_t(TimebaseIndex + kTimebaseShift);
    ApplyTimebase();
    // The position stays as it is and only the size comes from these fields, with negative values
    // taken as 0.
    setGeometry(x(), y(), std::max(0, w), std::max(0, h));

    // For an older record the members below keep the values they had before the load.
    if (version >= kVersionTaggedFields) {
        Graf->AutoZoom = r.ReadBoolean();
        for (int i = 0; i < kChannels; ++i) Graf->Kurven[i]->CurveColor = TColor(r.ReadInteger());
        Graf->PlotArea->GridLineColor = TColor(r.ReadInteger());
        Graf->PlotArea->ZeroLineColor = TColor(r.ReadInteger());
        const TColor text = TColor(r.ReadInteger());
        Graf->SetLabelColor(text);
        Graf->XAxis->TextColor = text;
        Graf->YAxis->TextColor = text;
        for (int i = 0; i < kChannels; ++i) Graf->Kurven[i]->PenWidth = r.ReadInteger();
        ExportPrefix = r.ReadString();
        // The name returned by the search replaces the stored one, so the next save writes the
        // found name.
        ImportFile = FindDataFile(r.ReadString());
        OverwriteFile = r.ReadBoolean();
        SetBedienteilSichtbar(r.ReadBoolean());
        // The range is given before the value is narrowed to eight bits, where 256 would turn into
        // 0 and pass as a valid mode.
        Graf->SetTimeMode(uint8_t(r.ReadCount(tmNone, tmUhrzeit, "time mode")));
        ReadPrintSettings(r, Graf->Print);
    }
    if (version >= kVersionTimeWindow) TimeWindow = double(ReadFiniteFloat(r, "time window"));
    // Comes after the last field, so the view is set with the loaded range, time base and time
    // window together.
    ApplyResetView();
    RepaintChart();
}

// ---------------------------------------------------------------- state keys

void TFPGraf::SaveState(IniFile& ini, const QString& prefix) {
    // Prefix "Run" and element "Graf1" give the section "Run.Graf1". LoadState must build the same
    // name, and elements sharing a name under one prefix would share their keys.
    const QString section = prefix + QLatin1Char('.') + ElementName;
    ini.WriteFloat(section, kLow, yRangeLow);
    ini.WriteFloat(section, kHigh, yRangeHigh);
    ini.WriteString(section, kUnit, yRangeUnit);
    ini.WriteInteger(section, kTimebase, TimebaseIndex);
    ini.WriteBool(section, kSoftscroll, Graf->SoftScroll);
    ini.WriteBool(section, kAutozoom, Graf->AutoZoom);
    ini.WriteBool(section, kControls, BedienteilSichtbar);
}

// With testOnly it changes nothing and reports whether all seven keys exist. Otherwise it returns
// true in every case, and each read passes the current value as its default for a missing key.
bool TFPGraf::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    if (testOnly) {
        for (const QString& key : {kLow, kHigh, kUnit, kTimebase, kSoftscroll, kAutozoom, kControls})
            if (!ini.ValueExists(section, key)) return false;
        return true;
    }
    // Stands behind the test branch, so a test pass does not use up the flag; the first real load
    // clears it, and the one after that reads the keys again.
    if (SkipNextStateLoad) {
        // The import file loaded for this run brought its own ranges and time base.
        SkipNextStateLoad = false;
        return true;
    }
    yRangeLow = Stored6(ini.ReadFloat(section, kLow, yRangeLow));
    yRangeHigh = Stored6(ini.ReadFloat(section, kHigh, yRangeHigh));
    yRangeUnit = ini.ReadString(section, kUnit, yRangeUnit).left(kUnitLength);
    TimebaseIndex = int16_t(ini.ReadInteger(section, kTimebase, TimebaseIndex));
    Graf->SoftScroll = ini.ReadBool(section, kSoftscroll, Graf->SoftScroll);
    Graf->AutoZoom = ini.ReadBool(section, kAutozoom, Graf->AutoZoom);
    SetBedienteilSichtbar(ini.ReadBool(section, kControls, BedienteilSichtbar));
    ApplyTimebase();
    Graf->SetYLabelText(yRangeUnit);
    // Only the y range comes from the keys. The x limits are those the plot has at this moment,
    // unlike in LoadFromStream, which resets the whole view.
    Graf->SetZoom(double(Graf->PlotArea->ViewXLow), double(Graf->PlotArea->ViewXHigh), yRangeLow, yRangeHigh);
    RepaintChart();
    return true;
}

// ---------------------------------------------------------------- properties dialog

int TFPGraf::ShowProperties() {
    // Values that need converting or a follow-up call are edited in locals and taken over after
    // OK; others, such as the curve colours, are handed to the page as the members themselves. The
    // locals must outlive ShowModal, since they are read after it.
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 0;
    QString low = FloatToEditText(yRangeLow), high = FloatToEditText(yRangeHigh);
    QString unit = yRangeUnit;
    int timebase = TimebaseIndex;
    // The list has no entry for mode 0: mode 1 selects entry 0, and mode 0 gives -1, which names
    // neither entry. Adding 1 after OK turns -1 back into 0.
    int display = int(Graf->TimeMode) - 1;
    QString window = FloatToEditText(TimeWindow);
    int penWidths[kChannels];
    TColor background = HintergrundFarbe;
    TColor text = Graf->LabelColor();
    const QString kanal = tr3("Kanal", "Channel", "Canal");

    page.AddCaption(tr3("Bereich", "Range", "Gamme"));
    page.AddRange(tr3("Bereich", "Range", "Gamme"), low, high);
    page.AddEdit(tr3("Einheit", "Unit", "Unité"), unit, kUnitLength, 64);
    page.AddCaption(tr3("Zeitbasis", "Timebase", "Base de temps"));
    // The list position is used directly as the time-base index, so TimebaseTexts must be in index
    // order.
    page.AddCombo(tr3("Abtastrate", "Sample rate", "Taux d´echantillonage"), timebase, TimebaseTexts, 120);
    page.AddCombo(tr3("Anzeige", "Display", "Affichage"), display,
                  {QStringLiteral("Relativ"), QStringLiteral("Absolut")}, 120);
    page.AddEdit(tr3("Zeitfenster", "Time window", "Fenêtre de temps") + QStringLiteral(" [s]"), window, 10,
                 64);
    page.AddCaption(tr3("Farbe", "Colour", "Couleur"));
    for (int i = 0; i < kChannels; ++i)
        page.AddColor(kanal + QStringLiteral(" %1").arg(i + 1), Graf->Kurven[i]->CurveColor);
    page.AddCaption(tr3("Stiftbreite", "Pen width", "Epaisseur stylo"));
    for (int i = 0; i < kChannels; ++i) {
        penWidths[i] = Graf->Kurven[i]->PenWidth;
        page.AddSpin(kanal + QStringLiteral(" %1").arg(i + 1), penWidths[i], 0, 10, 64);
    }
    page.AddCaption(tr3("Farbe", "Colour", "Couleur"));
    page.AddColor(tr3("Hintergrund", "Background", "Fond"), background);
    page.AddColor(tr3("Raster", "Grid", "Grille"), Graf->PlotArea->GridLineColor);
    page.AddColor(tr3("Nulllinien", "Zero-lines", "Lignes zéro"), Graf->PlotArea->ZeroLineColor);
    page.AddColor(tr3("Text", "Text", "Texte"), text);
    page.AddCaption(tr3("Export", "Export", "Exportation"));
    page.AddEdit(tr3("Dateipräfix", "File prefix", "Fichier préfixe"), ExportPrefix, 0, 120);
    page.AddCheck(tr3("Datei überschreiben", "Overwrite file", "Ré-écriture fichier"), OverwriteFile);
    page.AddCaption(tr3("Import", "Import", "Importation"));
    page.AddFile(tr3("Datei", "File", "Ficher"), ImportFile, 0, 200,
                 QStringLiteral("Graph (*.GRF *.grf)|*.GRF;*.grf"), QStringLiteral("GRF"));
    page.AddCaption(tr3("Hotkeys", "Hotkeys", "Raccourci"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        page.AddHotkey(tr3("Hotkey", "Hotkey", "Raccourci") + QLatin1Char(' ') + QString::number(i + 1),
                       *HotkeyList[i], HotkeyActions.get());
    page.AddCaption(tr3("Optionen", "Options", "Options"));
    page.AddCheck(QStringLiteral("Soft-Scrolling"), Graf->SoftScroll);
    page.AddCheck(QStringLiteral("Auto-Zoom"), Graf->AutoZoom);
    page.AddEdit(tr3("Hinweistext", "Hint", "Commentaire"), Hint, 0, 200);

    const int result = SharedPropertyDialog().ShowModal(page);
    // Leaves before the locals are copied, so their edits are dropped unless the dialog ended with
    // OK.
    if (result != mrOk) return result;
    for (int i = 0; i < kChannels; ++i) Graf->Kurven[i]->PenWidth = penWidths[i];
    Graf->SetTimeMode(uint8_t(std::clamp(display + 1, int(tmNone), int(tmUhrzeit))));
    // An OK with the same time base does not run ApplyTimebase again.
    if (timebase != TimebaseIndex) {
        TimebaseIndex = int16_t(timebase);
        ApplyTimebase();
    }
    yRangeUnit = unit.left(kUnitLength);
    // Rounded as in LoadState, so the range in use now is the one the record will return.
    yRangeLow = Stored6(EditTextToFloat(low));
    yRangeHigh = Stored6(EditTextToFloat(high));
    TimeWindow = Stored6(EditTextToFloat(window));
    SetHintergrundFarbe(background);
    Graf->SetLabelColor(text);
    Graf->XAxis->TextColor = text;
    Graf->YAxis->TextColor = text;
    Graf->SetYLabelText(yRangeUnit);
    // Runs after every OK, even if just a colour changed, so a zoomed view gives way to the reset
    // view.
    ApplyResetView();
    RepaintChart();
    return result;
}
