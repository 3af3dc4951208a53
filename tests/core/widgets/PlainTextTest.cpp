// Texts from outside shown as they stand: the program's message box and its tool tips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include "core/widgets/PlainText.h"

TEST(PlainText, AMessageBoxShowsAFileNameWithMarkupAsItStands) {
    // An image beside the working folder that a tag in the name would show (or, were it a FIFO,
    // wait for).
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QImage(200, 200, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("q")), "PNG");
    const QString text =
        QStringLiteral("Die Datei \"Demo <img src=q>.prj\" kann nicht gelesen werden: <b>x</b>");
    QString shown;
    int labelHeight = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        shown = label->text();
        labelHeight = label->sizeHint().height();
        box->button(QMessageBox::No)->click();
    });
    const QMessageBox::StandardButton answer = ShowMessageBox(
        nullptr, QMessageBox::Question, QStringLiteral("Zenvarit"), text, QMessageBox::Yes | QMessageBox::No);
    QDir::setCurrent(before);
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_EQ(shown, text);
    // One line of text, not the picture.
    EXPECT_LT(labelHeight, 100);
}

TEST(PlainText, AToolTipShowsItsTextAsItStands) {
    for (const QString& text :
         {QStringLiteral("/home/u/<img src=q>/Makros/"), QStringLiteral("a & b <b>c</b>"),
          QStringLiteral("plain"), QStringLiteral("two\nlines")}) {
        const QString tip = PlainToolTip(text);
        // A tool tip takes rich text only where it looks like some.
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << tip.toStdString();
        QTextDocument document;
        document.setHtml(tip);
        EXPECT_EQ(document.toPlainText(), text);
        EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
    }
    EXPECT_TRUE(PlainToolTip(QString()).isEmpty());
}
