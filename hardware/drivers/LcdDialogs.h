#pragma once
// The screen editor of the character LCD (TLCDDlg): the port address, the display type, the
// clear-on-stop option and copies of the 256 screens, edited insert by insert with a preview of
// the display; and the format dialog of one insert (TLCDFormatDLG).
#include <QDialog>
#include <functional>
#include <vector>

#include "hardware/drivers/LcdScreens.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TPinEdit;

// The preview's background and font.
inline constexpr unsigned kLcdPreviewColour = 0xC2FD82;  // RGB(C2, FD, 82)
inline constexpr int kLcdCharWidth = 8;
inline constexpr int kLcdCharHeight = 16;

class TLCDFormatDLG : public QDialog {
public:
    explicit TLCDFormatDLG(QWidget* parent = nullptr);

    // Shows the insert's format; `lineLength` bounds the width of a bar or a string.
    void Load(const TInsert& insert, int lineLength);
    // OK: the fields back into the insert.
    void Store(TInsert& insert) const;
    // mrOk or mrCancel.
    int ShowModal();
    // Tests run the dialog through this instead of a modal loop; empty brings the loop back.
    static void SetModalRunner(std::function<int(TLCDFormatDLG&)> runner);

    QLabel* StellenLabel;
    QSpinBox* StellenEdit;
    QLabel* NachkommaLabel;
    QSpinBox* NachkommaEdit;
    QLabel* HTextLabel;
    QLineEdit* HTextEdit;
    QLabel* LTextLabel;
    QLineEdit* LTextEdit;
    QCheckBox* cbVorzeichen;
    QCheckBox* cbNullen;
    QCheckBox* cbRechtsbuendig;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

class TLCDDlg : public QDialog {
public:
    explicit TLCDDlg(QWidget* parent = nullptr);
    ~TLCDDlg() override;

    // The screen chosen in the screen list, and the insert chosen in the program list (null
    // when none).
    TLCDScreen& Screen();
    TInsert* SelectedInsert();
    int LineLength() const;
    int LineCount() const;

    // Everything shown again from the screens: preview, program list, the chosen insert.
    void Refresh();
    // A default insert of the kind chosen in the kind list, appended and chosen.
    void AddInsert();
    // The chosen insert removed; the one above it chosen.
    void DeleteInsert();
    // The format dialog for the chosen insert; OK stores its values.
    void EditFormat();
    // The pin editor shown beside the editor or hidden.
    void ToggleOptions();
    bool OptionsShown() const { return optionsShown_; }
    // The address radio buttons: the address field set and locked, or unlocked.
    void ChoosePort(QRadioButton* button);
    // Paints the display as the chosen screen shows it.
    void PaintPreview(QPainter& painter);

    // mrOk or mrCancel.
    int ShowModal();
    static void SetModalRunner(std::function<int(TLCDDlg&)> runner);

    // The dialog's own screens, copied in and out by the interface.
    std::vector<TLCDScreen> Screens;

    QGroupBox* FeldTitel;
    QRadioButton* LPT1Btn;
    QRadioButton* LPT2Btn;
    QRadioButton* AndereBtn;
    QRadioButton* NoneBtn;
    QLineEdit* PortEdit;
    QGroupBox* LCD;
    QComboBox* TypeCombo;
    QGroupBox* gb_Screen;
    QComboBox* cbScreen;
    QGroupBox* gbDisplay;
    QWidget* Preview;
    QGroupBox* gbProgramm;
    QListWidget* lbInsertType;
    QPushButton* AddBtn;
    QPushButton* DelBtn;
    QListWidget* lbProgramm;
    QLabel* ZeileLabel;
    QSpinBox* seZeile;
    QLabel* SpalteLabel;
    QSpinBox* seSpalte;
    QLabel* ParamLabel;
    QLineEdit* TextEdit;
    QComboBox* cbKanal;
    QPushButton* FormatBtn;
    QCheckBox* cb_clearOnStop;
    QCheckBox* cb_RuntimeEdit;
    QPushButton* OptionsBtn;
    QPushButton* OKBtn;
    QPushButton* Button2;
    QWidget* Panel1;
    TPinEdit* PinEditor;
    int HelpContext = 0;

protected:
    bool event(QEvent* event) override;

private:
    void ShowInsert();
    void InsertChanged();
    void Accept();
    // Places the controls so that every caption, in every language, shows whole.
    void Arrange();
    int NarrowWidth() const;
    int WideWidth() const;

    bool optionsShown_ = false;
    bool filling_ = false;
};
