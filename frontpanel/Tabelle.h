#pragma once
// The table of the panel: a grid with one column per channel, a time and a date column, a heading
// row and one row per recorded sample. Its component appends a row of its formatted channel
// inputs on every falling edge of "|Add" and empties the table while "/RST" is low. The operator
// hands the table on as a ";"-separated text file, as tab-separated text on the clipboard, or to
// a spreadsheet, a word processor or a text editor. The rows live in memory only.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "core/services/props/Format.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;
class QMenu;
class QTableView;

class TTabelle : public TFP_Element {
    Q_OBJECT

public:
    static constexpr int kMaxChannels = 16;
    // The heading row and at most 29,999 samples.
    static constexpr int kMaxRows = 30000;
    static constexpr int kDefaultColumnWidth = 64;

    explicit TTabelle(QWidget* owner = nullptr);

    enum Action { actNone, actAdd, actReset, actCopy, actExcel, actWord, actNotepad };

    QTableView& Grid() { return *grid_; }
    const QTableView& Grid() const { return *grid_; }
    int Kanal() const { return kanal_; }
    // Channel columns 0 … n−1, the time in column n, the date in column n + 1; the headings of the
    // previous time and date columns are cleared.
    void SetKanal(int n);
    // One per channel column; a new table's are fixed with 4 digits and 2 decimals.
    std::array<TFormat, kMaxChannels> Formats;
    // Kept in the record; the hand-off does not use them.
    QString WordTemplate;
    QString ExcelTemplate;
    // Fired by the hotkey action "= ADD"; the component binds it at the start.
    std::function<void()> OnAddRow;
    // Asks where to export; an empty name cancels. A file dialog unless a test replaces it.
    std::function<QString(const QString& filter)> AskExportFileName;

    // Rows including the heading row.
    int RowCount() const;
    // The text of cell (column, row); row 0 is the heading row.
    QString Cell(int column, int row) const;
    void SetHeading(int channel, const QString& text);
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    const ElementFont& GridFont() const { return gridFont_; }
    void SetGridFont(const ElementFont& font);
    TColor GridColour() const { return gridColour_; }
    void SetGridColour(TColor colour);
    TColor HeadingColour() const { return headingColour_; }
    void SetHeadingColour(TColor colour);
    int DefaultRowHeight() const { return rowHeight_; }

    // One empty sample row.
    void Clear();
    // A sample of the channel cells with the time and date of now: it fills the empty row after
    // a clear, else it is appended; nothing when the table is full. The new row is scrolled into
    // view when the window messages are next handled.
    void AddSample(const QStringList& channelCells);

    // The table as text: the heading line, then one line per sample, cells separated by
    // `separator`; in the samples each "." before the date becomes the system's decimal
    // separator; every line ends with CR LF.
    QString TableText(QChar separator) const;
    void ExportTextFile();
    void CopyToClipboard();
    // The hand-offs (the spreadsheet reads a tab-separated file, the word processor an HTML table
    // in the grid font, the text editor a text file of its own).
    void SendToExcel();
    void SendToWord();
    void SendToNotepad();
    // The menu the right mouse button opens.
    QMenu* PopupMenu() const { return menu_; }

    void HotkeyPress(int action);
    void HotkeyRelease(int action);

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SetHintergrundFarbe(TColor colour) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    void ApplyLook();
    void ApplyRowHeight();
    QString HeadingText(int column) const;
    void SetHeadingText(int column, const QString& text);

    QTableView* grid_;
    QMenu* menu_ = nullptr;
    int kanal_ = 0;
    ElementFont gridFont_;
    TColor gridColour_ = 0xFFFFFF;
    TColor headingColour_ = clBtnFace;
    int rowHeight_ = 18;
    bool scrollPending_ = false;
};

// Inputs "E1" … "En", "|Add", "/RST".
class TBTTabelle : public TBTFront {
public:
    TBTTabelle();
    const char* ClassName() const override { return "TBTTabelle"; }
    void AfterConstruction() override;
    void NameInputs() override;
    void NameOutputs() override {}
    PinCountRange InputCountRange() const override { return {3, TTabelle::kMaxChannels + 2}; }
    void SimStart() override;
    // The rows stay after the stop, for the exports in edit mode.
    void SimStop() override {}
    void Calculate() override;
    int ShowProperties() override;
    void Paint(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    // A row of the channel inputs, formatted by their columns.
    void AddRow();

    EdgeMemory AddInput;

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void registerTableClasses(ElementRegistry& registry);
