// The texts of the program's message boxes, preloaded into it in whole-program runs
// (LD_PRELOAD): a box's text lies in its window's pixels only, where the crawl cannot read it.
// Every box the program builds (every one goes through the constructor that takes its icon,
// title and text) adds a line "TITLE<tab>TEXT" to the log named by ZEN_BOX_TEXTS, its line
// breaks made blanks; then the real constructor builds it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <cstdlib>

namespace {

// The constructor QMessageBox(Icon, const QString& title, const QString& text, StandardButtons,
// QWidget* parent, Qt::WindowFlags), as the C++ ABI calls it: the object first.
using Constructor = void (*)(QMessageBox*, QMessageBox::Icon, const QString&, const QString&,
                             QMessageBox::StandardButtons, QWidget*, Qt::WindowFlags);
constexpr const char* kConstructor =
    "_ZN11QMessageBoxC1ENS_4IconERK7QStringS3_6QFlagsINS_14StandardButtonEEP7QWidgetS4_IN2Qt10WindowTypeEE";

void Log(const QString& title, const QString& text) {
    const char* path = std::getenv("ZEN_BOX_TEXTS");
    if (!path || !*path) return;
    QString line = title + u'\t' + text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray bytes = line.toUtf8() + '\n';
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

}  // namespace

// Takes the constructor's place: named as the library names it.
extern "C" void BoxTextsConstructor(QMessageBox* box, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons, QWidget* parent,
                                    Qt::WindowFlags flags) __asm__(
    "_ZN11QMessageBoxC1ENS_4IconERK7QStringS3_6QFlagsINS_14StandardButtonEEP7QWidgetS4_IN2Qt10WindowTypeEE");

extern "C" void BoxTextsConstructor(QMessageBox* box, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons, QWidget* parent,
                                    Qt::WindowFlags flags) {
    static const auto real = reinterpret_cast<Constructor>(::dlsym(RTLD_NEXT, kConstructor));
    Log(title, text);
    if (real) real(box, icon, title, text, buttons, parent, flags);
}
