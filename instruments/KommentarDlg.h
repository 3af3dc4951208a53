#pragma once
// TKommentarDlg: edits an annotation's point, text and font, or asks for its deletion
// (result 5). The numbers are taken back from the edits whenever the dialog closes.
#include <QDialog>
#include <QFont>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TKommentarDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDelete = 5;

    explicit TKommentarDlg(QWidget* parent = nullptr);
    void SetLanguageTexts();

    double X = 0, Y = 0;  // the annotated point
    QFont DlgFont;        // the font chosen with FontBtn
    // False when an edit held no number: the annotation then keeps all its values.
    bool NumbersValid = true;

    QGroupBox* GroupBox1 = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QLineEdit *xEdit = nullptr, *yEdit = nullptr, *KommentarEdit = nullptr;
    QToolButton *defaultBtn = nullptr, *FontBtn = nullptr;
    QPushButton *BitBtn1 = nullptr, *Button2 = nullptr, *Button1 = nullptr;

    void FormShow();
    // Converts both edits into X and Y; on a text that is no number shows the conversion error
    // and answers false.
    bool FormClose();
    void defaultBtnClick();
    void FontBtnClick();
    // The font dialog; true with a chosen font. Replaceable for tests.
    std::function<bool(QFont& font)> ChooseFont;
    // The conversion error; a message box unless replaced.
    std::function<void(const QString& text)> ShowError;

    void done(int result) override;
    void reject() override { done(2); }

protected:
    void showEvent(QShowEvent* event) override;
};
