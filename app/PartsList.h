#pragma once
// The parts list ("Stückliste"): how many components of each library item and how many macros
// of each name a sheet holds, and the window TSList that shows, prints, loads and saves it.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/Palette.h"

class ClassRegistry;
class QCheckBox;
class QPlainTextEdit;
class QToolButton;
class TPlatine;

struct PartsListOptions {
    bool Groups = false;        // "Gruppenüberschriften": a heading per category and for the macros
    bool ExpandMacros = false;  // "Makros aufschlüsseln": each macro's inner sheet below it, indented
};

// Appends the lines of `sheet` to `lines`, each led by `indent` blanks. The libraries of
// `categories` that exist in `libraryFolder` are loaded into `bibo` one after the other; an
// item counts the objects of exactly its class (a hardware component only with the item's
// interface class), gates and D/A converters by input count, A/D converters by output count.
void BuildPartsList(QStringList& lines, TPlatine& sheet, int indent, const PartsListOptions& options, TBibo& bibo,
                    const std::vector<PaletteCategory>& categories, const QString& libraryFolder);

// The whole list of a sheet: the title line, an empty line, then BuildPartsList at indent 0.
QStringList PartsListText(TPlatine& sheet, const PartsListOptions& options, const ClassRegistry& registry,
                          const std::vector<PaletteCategory>& categories, const QString& libraryFolder);

class TSList : public QWidget {
    Q_OBJECT
public:
    explicit TSList(QWidget* parent = nullptr);

    PartsListOptions Options() const;
    void SetLines(const QStringList& lines);
    QStringList Lines() const;
    // Tool-tips of the tool buttons on or off.
    void SetHints(bool on);

    void SB_PrintClick();
    void SB_LoadClick();
    void SB_SaveClick();
    // Loads or saves the memo's lines; false (after the error box) when the file failed.
    bool LoadFrom(const QString& fileName);
    bool SaveTo(const QString& fileName);

    // The refresh the main window sets: fired by both check boxes.
    std::function<void()> Aktualisieren;
    // Replaced in tests: the file dialogs and the error box.
    std::function<QString()> AskOpenFileName;
    std::function<QString()> AskSaveFileName;
    // Without a printer: the PDF file the printout goes into.
    std::function<QString()> AskPdfFileName;
    std::function<void(const QString& text)> ShowError;

    QToolButton* SB_Load = nullptr;
    QToolButton* SB_Save = nullptr;
    QToolButton* SB_Print = nullptr;
    QCheckBox* CB_Makros = nullptr;
    QCheckBox* CB_Gruppen = nullptr;
    QPlainTextEdit* Memo = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    QStringList hints_;
};
