#pragma once
// The slide projector of the front panel: a tray of picture files, one of which the element
// shows stretched over itself, its width following the picture's aspect ratio; the tray dialog;
// and the component that chooses the picture number from its one input.
#include <QDialog>
#include <QImage>
#include <QStringList>
#include <functional>

#include "core/model/GrundBT.h"
#include "frontpanel/DisplayComponent.h"
#include "frontpanel/FP_Element.h"
#include "core/sheet/NeighbourServices.h"

class ElementRegistry;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// A picture stretched over the whole widget; the mouse passes through to what lies under it.
class TStretchedImage : public QWidget {
public:
    explicit TStretchedImage(QWidget* parent);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// The picture in the file at `path`, a BMP, GIF, JPEG, PNG or icon told by its first bytes; a
// null image when the file is missing or does not decode (the user is told why, once a file).
QImage LoadSlide(const QString& path);

class TProjektor : public TFP_Element {
    Q_OBJECT

public:
    explicit TProjektor(QWidget* owner = nullptr);

    // The tray, as the names are stored; each is looked for through the data folders when shown.
    QStringList PictureFiles;

    int PictureIndex() const { return pictureIndex_; }
    // Shows picture n of the tray (beyond the tray: the last one; 0 or less: none). A file that
    // is missing or cannot be decoded shows nothing. The width follows the picture's aspect ratio.
    void SetPictureIndex(int n);
    // The image control: visible while a picture is shown.
    const TStretchedImage& Image() const { return *image_; }
    // How often a picture file was read; for tests of what reloads.
    int Loads() const { return loads_; }

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TStretchedImage* image_;
    int pictureIndex_ = 0;
    int loads_ = 0;
};

// The tray editor: add, delete, move up and down, with a preview of the selected picture.
class TProjektor_Dlg : public QDialog {
    Q_OBJECT

public:
    explicit TProjektor_Dlg(QWidget* parent = nullptr);

    // The working copy of the tray.
    QStringList Files;

    QGroupBox* GroupBox3;
    QTableWidget* Grid;
    QToolButton* AddBtn;
    QToolButton* DelBtn;
    QToolButton* UpBtn;
    QToolButton* DownBtn;
    TStretchedImage* Image1;
    QLineEdit* HintEdit;
    QCheckBox* cb_Editierbar;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The file the add button appends; the default asks with the picture open dialog. Empty:
    // nothing is added.
    std::function<QString()> ChooseFile;

    // Shows the dialog modally; mrOk or mrCancel.
    int ShowModal();
    // Tests run the dialog through this instead of a modal loop; empty brings the loop back.
    static void SetModalRunner(std::function<int(TProjektor_Dlg&)> runner);

    int CurrentRow() const;
    void SelectRow(int row);
    void Refresh();
    void AddBtnClick();
    void DelBtnClick();
    void UpBtnClick();
    void DownBtnClick();

protected:
    bool event(QEvent* e) override;

private:
    void UpdateButtons();
    void Preview(int row);
};

// Chooses the picture from its input: open shows picture 5, beyond 1000 counts as 1000,
// negative or not a number as 0; a value used already loads nothing.
class TBTProjektor : public TBTValueDisplay, public IBundledFiles {
public:
    TBTProjektor();
    const char* ClassName() const override { return "TBTProjektor"; }
    // Every picture of the element's list, for the stand-alone build.
    QStringList BundledFiles() const override;
    void SimStart() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    QString GetDefaultCaption() const override;
};

void registerProjektorClasses(ElementRegistry& registry);
