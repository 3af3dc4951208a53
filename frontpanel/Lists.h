#pragma once
// Two list elements of the panel with their components: the selection list, a drop-down of texts
// the designer enters, whose component puts the chosen text and its index (a number or bits) on
// its outputs when the choice changed; and the settings list, the panel settings files of the
// project folder, which loads the chosen file at once and whose component puts the chosen name
// and index on its outputs in every step.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/model/GrundBT.h"
#include "core/model/LastWritten.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;
class QComboBox;
class QListWidget;

// The hotkey actions of both lists.
enum TListAction { laNone, laMin, laMax, laReset, laInc, laDec };

class TAuswahlliste : public TFP_Element {
    Q_OBJECT

public:
    explicit TAuswahlliste(QWidget* owner = nullptr);

    QComboBox& Combo() { return *combo_; }
    const QComboBox& Combo() const { return *combo_; }
    QStringList Items() const;
    void SetItems(const QStringList& items);
    TColor ZeichenFarbe() const { return zeichenFarbe_; }
    // Stores the text colour, gives it to the combo and repaints.
    void SetZeichenFarbe(TColor colour);
    // "Vorgabe": the entry a reset selects.
    int DefaultIndex = 0;
    // The entry the component reads: follows the operator's pick, the reset, the hotkeys, the
    // state and the record.
    int CurrentIndex = -1;
    // Fired after the property dialog; the component binds it.
    std::function<void()> OnPropertiesChanged;

    void HotkeyPress(int action);

    // The drop-down shows 16 rows again (the start shows every entry).
    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void Reset() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;
    void SetHintergrundFarbe(TColor colour) override;
    bool GetBisteHSkalierbar() const override { return true; }
    bool GetBisteVSkalierbar() const override { return false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyLook();
    void Select(int index);

    QComboBox* combo_;
    TColor zeichenFarbe_ = 0x00FF00;
};

class TSetliste : public TFP_Element {
    Q_OBJECT

public:
    explicit TSetliste(QWidget* owner = nullptr);

    QListWidget& List() { return *list_; }
    const QListWidget& List() const { return *list_; }
    // The entry a reset selects; only a record changes it.
    int DefaultIndex = 0;
    TColor FontColour() const { return fontColour_; }
    void SetFontColour(TColor colour);
    // The selected entry, -1 for none.
    int Index() const;
    // The selected entry's text; empty for none.
    QString SelectedText() const;
    // The settings files ("*.EST" in any letter case) of the project folder, by their names
    // without folder and extension, in the order the folder lists them. Only those the gate
    // lets pass (platform/FileIO.h): no hidden file, no link out of the folder, nothing but a
    // regular file.
    void RefreshList();
    // The files listed, in the list's order.
    const QStringList& ListedFiles() const { return files_; }
    // Loads the selected entry's file into the panel (keeping the window's place and size),
    // then lists the folder again and selects the same entry. Nothing without a selection, nor
    // for a file the gate refuses now.
    void LoadSelected();

    void HotkeyPress(int action);

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void Reset() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;
    void SetHintergrundFarbe(TColor colour) override;
    bool GetBisteHSkalierbar() const override { return true; }
    bool GetBisteVSkalierbar() const override { return true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyLook();
    void Select(int index);

    QListWidget* list_;
    // The real file names behind the entries.
    QStringList files_;
    TColor fontColour_ = 0x00FF00;
};

// "$" with the chosen text, then either "Z" with the index (two outputs) or the bit outputs
// "D(k-1)" … "D0" of the index, written when the index changed.
class TBTAuswahlliste : public TBTFront {
public:
    TBTAuswahlliste();
    const char* ClassName() const override { return "TBTAuswahlliste"; }
    void AfterConstruction() override;
    void NameInputs() override {}
    void NameOutputs() override;
    PinCountRange OutputCountRange() const override { return {2, 32}; }
    void BindFrontElement(TFP_Element& element) override;
    void SimStart() override;
    void Calculate() override;
    int ShowProperties() override;
    void Paint(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    // Digital: the fewest bit outputs (at least two) that number every entry.
    void AdjustOutputs();

    LastWritten<int> Written{-1};

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// "$" with the chosen settings file's name and "i" with its index, in every step.
class TBTSetliste : public TBTFront {
public:
    TBTSetliste();
    const char* ClassName() const override { return "TBTSetliste"; }
    void AfterConstruction() override;
    void NameInputs() override {}
    void NameOutputs() override;
    void PrepareSim() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    QString GetDefaultCaption() const override;
};

void registerListClasses(ElementRegistry& registry);
