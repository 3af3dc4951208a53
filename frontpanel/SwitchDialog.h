#pragma once
// TSchalterDlg: the switch element's own property dialog. One group per look (built-in
// pictures, gradient button, user pictures, plastic lamp) over the same area, each with a preview
// that alternates between the on and the off look once a second; the default state, the hint and
// a button that edits the element's hotkeys in the shared property dialog.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/services/Colors.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/Switches.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QToolButton;
class TColorShape;
class TGradBtn;
class THotkey;

class TSchalterDlg : public QDialog {
    Q_OBJECT

public:
    explicit TSchalterDlg(QWidget* parent = nullptr);
    ~TSchalterDlg() override;

    // Fills the dialog from the element (its looks, pictures, default state, hint, hotkeys).
    void LoadFrom(TSchalter& element);
    // What OK does: the chosen look and its settings, the hint and the default state go to the
    // element, which then takes its default state.
    void StoreTo(TSchalter& element) const;

    // Shows the dialog modally; mrOk or mrCancel.
    int ShowModal();
    // Tests run the dialog through this instead of a modal loop; an empty function brings the
    // modal loop back.
    static void SetModalRunner(std::function<int(TSchalterDlg&)> runner);

    // The look list's choice drives the groups and the preview timer.
    int Look() const;
    void SetLook(int look);
    // One tick of the preview timer: the previews change between on and off.
    void PreviewTick();
    // The rotate buttons of the built-in pictures: one quarter turn back or on, wrapping.
    void RotateLeft();
    void RotateRight();
    // The load buttons of the user pictures: a BMP file chosen through ChooseFile.
    void LoadUserPicture(bool on);
    // The turn buttons: both user pictures a quarter turn left or right.
    void TurnUserPictures(bool right);
    // "&Hotkeys...": the element's hotkeys in the shared property dialog; its OK writes them.
    void EditHotkeys();

    // Lamp shape list (Rechteck, Kreis, Halbkreis, Dreieck, Trapez, Raute) and lamp shapes.
    static TIALedClass ShapeOfListIndex(int index);
    static int ListIndexOfShape(TIALedClass shape);
    // The angle list index of a lamp angle in tenths of a degree; -1 for an angle not listed.
    static int ListIndexOfAngle(int angle);

    // The file a load button reads; the default asks with the file dialog. Empty: nothing.
    std::function<QString(const QString& caption)> ChooseFile;
    // Where a picture that cannot be read is reported; the default shows a message box.
    std::function<void(const QString& message)> ShowError;

    // Work state.
    int Rotation = 0;
    SwitchBitmap OnPicture, OffPicture;
    bool Phase = false;
    PlasticLampLook PreviewLamp;
    ElementFont PreviewFont;
    std::vector<std::unique_ptr<THotkey>>* HotkeyList = nullptr;
    const QStringList* HotkeyActions = nullptr;

    // Controls.
    QComboBox* cb_Darstellung;
    QStackedWidget* Groups;
    // Look 0.
    QGroupBox* gb_Eigenschaften;
    QComboBox* cb_Typ;
    QComboBox* cb_Farbe;
    QWidget* PicturePreview;
    QPushButton* btn_RotateLeft;
    QPushButton* btn_RotateRight;
    // Look 1.
    QGroupBox* gb_Beschriftung;
    QLineEdit* ed_Text;
    QFontComboBox* cb_FontName;
    QComboBox* cb_FontSize;
    QToolButton* StyleBtns[4];
    QComboBox* cb_TextEffect;
    TColorShape* FontColourBox;
    QGroupBox* gb_Farbverlauf;
    TColorShape* ColourBox1;
    TColorShape* ColourBox2;
    QComboBox* cb_Direction;
    QGroupBox* gb_ButtonPreview;
    TGradBtn* PreviewButton;
    // Look 2.
    QPushButton* btn_LoadOff;
    QPushButton* btn_LoadOn;
    QPushButton* btn_TurnLeft;
    QPushButton* btn_TurnRight;
    QCheckBox* cb_Transparent;
    QGroupBox* gb_UserPreview;
    QWidget* UserPreview;
    // Look 3.
    TColorShape* LampColourBox;
    QSpinBox* se_Border;
    QComboBox* cb_Shape;
    QComboBox* cb_Angle;
    QWidget* LampPreview;
    // Always.
    QGroupBox* gb_Default;
    QRadioButton* rb_On;
    QRadioButton* rb_Off;
    QGroupBox* gb_Hint;
    QLineEdit* ed_Hint;
    QCheckBox* cb_RuntimeAdjustable;
    QPushButton* btn_Hotkeys;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QTimer* PreviewTimer;

protected:
    bool event(QEvent* e) override;

private:
    // The built-in picture the preview shows now.
    QImage BuiltInPreview() const;
    // The font controls show the preview button's font.
    void LoadFontControls();
    void FontControlsChanged();
    void ApplyPreviewFont();
    void LampControlsChanged();

    bool loading_ = false;
};
