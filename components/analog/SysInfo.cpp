/*
 * Reports facts about the computer, its locale and its screen as text, gathered from Qt, X11 and
 * Linux system calls. SystemItemNames and SystemItemText share one index, but only counting ties a
 * position in the name array to its case label, so an item inserted in the middle shifts every
 * later one. The names are built once, while values are determined anew at each call. Some items
 * answer with a fixed or empty text. The lock keys go through a replaceable reader, which
 * SetLockReader installs.
 */
#include "components/analog/SysInfo.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>

namespace sysitems {

namespace {

// While this is null, the lock states come from the X server.
LockReader gLockReader = nullptr;

bool XLockState(KeyLock lock) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a GUI application, or on a platform other than X11, there is no display to ask and
    // the key counts as off.
    if (!app) return false;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    const char* name = lock == KeyLock::Caps ? "Caps Lock" : lock == KeyLock::Num ? "Num Lock" : "Scroll Lock";
    // True asks only for an atom that already exists, so an unknown name gives None and is not
    // created on the server.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return false;
    Bool on = False;
    // The return value says whether an indicator of that name exists; its state arrives in on. The
    // null arguments are results not needed here.
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
    return on;
}

QString BoolText(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

QString Lock(KeyLock lock) {
    return BoolText(gLockReader ? gLockReader(lock) : XLockState(lock));
}

QScreen* Screen() {
    // The cast keeps primaryScreen() from being asked without a GUI application. The result can be
    // null, so callers test it before use.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

// Sizes in bytes. All stay 0 when the system call fails, which the load calculation relies on to
// avoid dividing by zero.
struct Memory {
    quint64 PhysTotal = 0, PhysFree = 0, SwapTotal = 0, SwapFree = 0;
};

Memory ReadMemory() {
    Memory m;
    struct sysinfo si {};
    if (::sysinfo(&si) != 0) return m;
    // The kernel counts in blocks of mem_unit bytes. Widening before the multiplication keeps
    // large sizes intact: 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, more than 32
    // bits hold.
    const quint64 unit = si.mem_unit ? si.mem_unit : 1;
    m.PhysTotal = quint64(si.totalram) * unit;
    // Buffers count as free, but the page cache does not, so a machine that has read many files
    // shows a high load.
    m.PhysFree = (quint64(si.freeram) + quint64(si.bufferram)) * unit;
    m.SwapTotal = quint64(si.totalswap) * unit;
    m.SwapFree = quint64(si.freeswap) * unit;
    return m;
}

// The user part of a 64-bit process's address space, and what of it the program has not mapped.
constexpr quint64 kVirtualTotal = quint64(1) << 47;

quint64 VirtualUsed() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // The first field is the mapped size in pages: 25000 pages of 4096 bytes give 102,400,000
    // bytes. If the file can't be opened the result is 0, and the whole address space then appears
    // free.
    const quint64 pages = f.readLine().split(' ').value(0).toULongLong();
    return pages * quint64(sysconf(_SC_PAGESIZE));
}

QString CurrentUser() {
    // Looks up the effective user. The entry belongs to the C library and a later lookup may
    // overwrite it, so the name is copied into a QString at once.
    const passwd* pw = getpwuid(geteuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// The first character of a format that is no field letter and no quote: its separator.
QString SeparatorOf(const QString& format) {
    // "dd.MM.yyyy" gives "." and "HH:mm" gives ":". A blank counts as a separator too, and a
    // format of letters alone gives an empty text.
    for (QChar ch : format)
        if (!ch.isLetter() && ch != u'\'') return QString(ch);
    return QString();
}

// The kernel's patch level: the third number of its version ("6.1.0-18-amd64" → 0).
int BuildNumber() {
    const QStringList parts = QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[^0-9]+")));
    // A version with fewer than three numbers gives 0.
    return parts.size() > 2 ? parts[2].toInt() : 0;
}

// Where the currency symbol stands: 0 before, 1 after, 2 before with a blank, 3 after with one.
int CurrencyPosition(const QLocale& l) {
    // Judges by a formatted sample. "$1.00" starts with the symbol and a digit follows, giving 0;
    // "1,00 €" ends with it after a blank, giving 1 + 2 = 3. trimmed() also removes a no-break
    // space, which many locales put there.
    const QString s = l.toCurrencyString(1.0);
    const QString symbol = l.currencySymbol();
    if (symbol.isEmpty()) return 0;
    const bool before = s.startsWith(symbol);
    const bool blank = before ? s.mid(symbol.size(), 1).trimmed().isEmpty()
                              : s.mid(s.size() - symbol.size() - 1, 1).trimmed().isEmpty();
    return (before ? 0 : 1) + (blank ? 2 : 0);
}

int CurrencyDigits(const QLocale& l) {
    const QString s = l.toCurrencyString(1.0);
    // Counts the digits after the decimal point of a sample: "1,00 €" gives 2, as the blank ends
    // the count, and an amount without a decimal point gives 0.
    const qsizetype at = s.lastIndexOf(l.decimalPoint());
    if (at < 0) return 0;
    int n = 0;
    for (qsizetype i = at + 1; i < s.size() && s.at(i).isDigit(); ++i) ++n;
    return n;
}

// "Deutsch (Deutschland)"; the C locale has no native names.
QString LanguageName(const QLocale& l) {
    QString name = l.nativeLanguageName();
    if (name.isEmpty()) name = QLocale::languageToString(l.language());
    const QString territory = l.nativeTerritoryName();
    // Without a territory name the brackets are dropped as well.
    return territory.isEmpty() ? name : name + QStringLiteral(" (") + territory + QLatin1Char(')');
}

QString Number(qint64 v) {
    return QString::number(v);
}

}  // namespace

const QStringList& SystemItemNames() {
    static const QStringList names = [] {
        // The array size makes a surplus name a compile error. A missing one would compile,
        // leaving a null pointer at the end and an item called just "SYS - ".
        const char* const items[kSystemItems] = {
            "BuildNumber", "CapsLock", "ColorDepth", "ComputerName", "CurrentUser", "DefaultLanguage",
            "FontSmoothing", "KeyboardDelay", "KeyboardSpeed", "LocaleAfternoonSymbol", "LocaleCalendarType",
            "LocaleCurrencyDigits", "LocaleCurrencyGrouping", "LocaleCurrencySymbol", "LocaleDateSeparator",
            "LocaleDecimalSeparator", "LocaleDigits", "LocaleFirstDayOfWeek", "LocaleFirstWeekOfYear",
            "LocaleCurrency", "LocaleListSeparator", "LocaleLongDateFormat", "LocaleMeasureSystem",
            "LocaleMonthDecimalSeparator", "LocaleMorningSymbol", "LocaleNegativeCurrencyFormat",
            "LocaleNegativeNumberFormat", "LocaleNegativeSign", "LocaleNumericGrouping", "LocalePositiveSign",
            "LocaleShortDateFormat", "LocaleShortTimeFormat", "LocaleThousand", "LocaleThousandSeparator",
            "LocaleTime", "LocaleTimeSeparator", "LocaleZero", "MemoryLoaded", "MemPageFree", "MemPageTotal",
            "MemPhysFree", "MemPhysTotal", "MemVirtExtended", "MemVirtFree", "MemVirtTotal", "NumLockState",
            "Platform", "PlusAvailable", "ProcessorNumber", "ProcessorType", "RegisteredCompany",
            "RegisteredOwner", "ScreenHeight", "ScreenPPI", "ScreenSaveActive", "ScreenSaverDelay", "ScreenWidth",
            "ScrollLockState", "SnapToDefaultButton", "TempPath", "TimeZone", "TimeZoneDiff", "VersionWIN",
            "WarningBeep", "WindowAnimation", "WinPath", "WinSysPath"};
        QStringList list;
        for (const char* item : items) list << QStringLiteral("SYS - ") + QString::fromLatin1(item);
        return list;
    }();
    return names;
}

QString SystemItemText(int index) {
    // Takes the system's locale, not the default one a program can set for itself.
    const QLocale l = QLocale::system();
    switch (index) {
        case 0: return Number(BuildNumber());
        case 1: return Lock(KeyLock::Caps);
        case 2: return Number(Screen() ? Screen()->depth() : 0);
        case 3: return QSysInfo::machineHostName();
        case 4: return CurrentUser();
        case 5: return LanguageName(l);
        case 6: return BoolText(!(QFont().styleStrategy() & QFont::NoAntialias));
        // Reflects the application's default font: smoothing counts as on unless that font asks
        // for no antialiasing.
        case 7: return QStringLiteral("0");
        case 8: return QStringLiteral("0");
        case 9: return l.pmText();
        case 10: return QStringLiteral("1");  // Gregorian
        case 11: return Number(CurrencyDigits(l));
        case 12: return QStringLiteral("3;0");
        case 13: return l.currencySymbol();
        case 14: return SeparatorOf(l.dateFormat(QLocale::ShortFormat));
        case 15: return l.decimalPoint();
        case 16: return QStringLiteral("2");
        case 17: return Number(int(l.firstDayOfWeek()) - 1);  // Monday 0 … Sunday 6
        case 18: return QStringLiteral("0");
        case 19: return Number(CurrencyPosition(l));
        case 20: return l.decimalPoint() == QStringLiteral(",") ? QStringLiteral(";") : QStringLiteral(",");
        // A locale with a decimal comma needs another character between list entries, or "1,5"
        // could be read as two of them.
        case 21: return l.dateFormat(QLocale::LongFormat);
        case 22: return l.measurementSystem() == QLocale::MetricSystem ? QStringLiteral("0") : QStringLiteral("1");
        // Every system other than the metric one gives "1".
        case 23: return l.decimalPoint();
        case 24: return l.amText();
        case 25: return QStringLiteral("0");
        case 26: return QStringLiteral("1");  // "-1.1"
        case 27: return l.negativeSign();
        case 28: return QStringLiteral("3;0");
        case 29: return QString();
        case 30: return l.dateFormat(QLocale::ShortFormat);
        case 31: return l.timeFormat(QLocale::ShortFormat);
        case 32:
        case 33: return l.groupSeparator();
        // The letter a, in either case, appears in the format only as part of an AM/PM marker:
        // "h:mm AP" gives "0" for 12 hours, "HH:mm" gives "1" for 24.
        case 34: return l.timeFormat(QLocale::ShortFormat).contains(u'a', Qt::CaseInsensitive) ? QStringLiteral("0")
                                                                                               : QStringLiteral("1");
        case 35: return SeparatorOf(l.timeFormat(QLocale::ShortFormat));
        case 36: return QStringLiteral("1");
        case 37: {
            // One reading supplies both figures, so they belong to the same moment. Multiplying
            // before the integer division keeps the percentage: 8,000,000,000 bytes with
            // 2,000,000,000 free give 75, whereas dividing first would give 0.
            const Memory m = ReadMemory();
            return Number(m.PhysTotal ? qint64((m.PhysTotal - m.PhysFree) * 100 / m.PhysTotal) : 0);
        }
        case 38: return Number(qint64(ReadMemory().SwapFree));
        case 39: return Number(qint64(ReadMemory().SwapTotal));
        case 40: return Number(qint64(ReadMemory().PhysFree));
        case 41: return Number(qint64(ReadMemory().PhysTotal));
        case 42: return QStringLiteral("0");
        case 43: return Number(qint64(kVirtualTotal - VirtualUsed()));
        case 44: return Number(qint64(kVirtualTotal));
        // Counts logical processors as Qt sees them, limited to 255.
        case 45: return Lock(KeyLock::Num);
        case 46: return QSysInfo::prettyProductName();
        case 47: return BoolText(false);
        case 48: return Number(std::min(QThread::idealThreadCount(), 255));
        case 49: return QSysInfo::currentCpuArchitecture();
        case 50:
        case 51: return QString();
        case 52: return Number(Screen() ? Screen()->geometry().height() : 0);
        case 53: return Number(Screen() ? qRound(Screen()->logicalDotsPerInch()) : 0);
        case 54: return BoolText(false);
        case 55: return QStringLiteral("0");
        // The slash lets a file name be appended directly.
        case 56: return Number(Screen() ? Screen()->geometry().width() : 0);
        case 57: return Lock(KeyLock::Scroll);
        case 58: return BoolText(false);
        case 59: return QDir::tempPath() + QLatin1Char('/');
        case 60: return QString::fromUtf8(QTimeZone::systemTimeZoneId());
        // Minutes to add to local time for UTC.
        case 61: return Number(-QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTime()) / 60);
        case 62: return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
        case 63:
        case 64: return BoolText(false);
        case 65:
        case 66: return QString();
        default: return QString();
    }
}

void SetLockReader(LockReader reader) {
    // Passing null returns the lock items to the X server query.
    gLockReader = reader;
}

}  // namespace sysitems
