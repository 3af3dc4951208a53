#pragma once
// TPanelDlg: the frame dialog "Rahmen & Hintergrund" of the front-panel elements: border and
// bevels, transparency, and frame and background colours that are individual or follow the
// panel colour, with a preview. One instance serves every element.
#include <QDialog>
#include <functional>

#include "core/services/Colors.h"
#include "frontpanel/FP_Element.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What the dialog edits.
struct PanelDlgValues {
    bool Transparent = false;
    TBevelCut BevelInner = bvNone;
    TBevelCut BevelOuter = bvNone;
    int BorderWidth = 0;
    int BevelWidth = 1;
    TColor FrameColour = clBtnFace;
    TColor BackgroundColour = clBtnFace;
    bool FrameFollowsPanel = true;
    bool BackgroundFollowsPanel = false;
};

// A colour swatch that reports clicks.
class TColorShape : public QWidget {
public:
    explicit TColorShape(QWidget* parent = nullptr);
    TColor Colour() const { return colour_; }
    void SetColour(TColor colour);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TColor colour_ = clBtnFace;
};

class TPanelDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPanelDlg(QWidget* parent = nullptr);

    // Fills the controls.
    void Load(const PanelDlgValues& values);
    // The values the controls show now.
    PanelDlgValues Values() const;

    // Shows the dialog modally; mrOk or mrCancel.
    int ShowModal();
    // Tests run the dialog through this instead of a modal loop (it answers mrOk or mrCancel);
    // an empty function brings the modal loop back.
    static void SetModalRunner(std::function<int(TPanelDlg&)> runner);

    QSpinBox* se_Border;
    QComboBox* cb_Outer;
    QComboBox* cb_Inner;
    QSpinBox* se_Bevel;
    QCheckBox* cb_Transparent;
    TColorShape* ColorShape;
    QRadioButton* rb_Individuell;
    QRadioButton* rb_Anpassen;
    TColorShape* BK_Shape;
    QRadioButton* rb_BK_Individuell;
    QRadioButton* rb_BK_Anpassen;
    QWidget* VorschauPanel;
    QWidget* VorschauShape;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    bool event(QEvent* e) override;

private:
    void Refresh();
    void PickSwatchColour(TColorShape* shape, QRadioButton* individual);

    QGroupBox* frameGroup_;
    QGroupBox* frameColourGroup_;
    QGroupBox* previewGroup_;
    QGroupBox* backgroundGroup_;
    bool loading_ = false;
};

// The one frame dialog of the program, created at its first use.
TPanelDlg& PanelDlg();
