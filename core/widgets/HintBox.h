#pragma once
// THintBox: the yellow multi-line hint box of the editor and of the front panel. It shows its
// text line by line, sizes itself to it and never takes the mouse.
#include <QString>
#include <QStringList>
#include <QWidget>

class THintBox : public QWidget {
    Q_OBJECT
public:
    explicit THintBox(QWidget* parent = nullptr);

    // Shows `text` (lines separated by carriage returns): the same text again changes nothing.
    void ShowText(const QString& text);
    const QString& HintText() const { return hintText_; }
    const QStringList& Lines() const { return lines_; }

    // The lines of a hint: split at every carriage return, an empty line kept, a carriage
    // return at the very end adding no line; an empty text has none.
    static QStringList SplitLines(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString hintText_;
    QStringList lines_;
};
