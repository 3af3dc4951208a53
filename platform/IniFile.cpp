#include "platform/IniFile.h"

// Raw bytes in and out: the wrapper does the Windows-1252 conversion itself.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <QFile>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/Cp1252.h"
#include "platform/FileIO.h"
#include "platform/NumberLocale.h"
#include "platform/OpenedName.h"

namespace {

constexpr qint64 kMaxIniFileBytes = IniFile::kMaxFileBytes;
// Each key read takes some 80 bytes beside its line, however short the line is: a file of
// nothing but short keys within the size bound would still take gigabytes. The parser ends a
// line at a CR and at an LF, so a file of CR LF lines may have half as many.
constexpr qsizetype kMaxIniFileLineEnds = qsizetype(1) << 20;

// A value that Windows-1252 cannot hold (a Cyrillic or CJK folder, say) is stored as UTF-8
// behind the UTF-8 byte-order mark; every other value stays Windows-1252, byte for byte as
// before. A Windows-1252 value that itself begins with the mark's three characters takes the
// UTF-8 form too, so that every text reads back exactly.
const QByteArray kUtf8Mark("\xEF\xBB\xBF");
// A text with a control character (a line break above all, which would end its line and start
// an entry of the text's choosing) is stored behind the mark and the byte FF as UTF-8 with its
// controls and backslashes escaped. The UTF-8 form never has FF after the mark, so no file
// written before reads differently.
const QByteArray kEscapedMark("\xEF\xBB\xBF\xFF");

// A tab reads back as it is (inside quotes where it ends a value), so it keeps its byte.
bool IsControl(QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0);
}

bool HasControl(const QString& s) {
    return std::any_of(s.begin(), s.end(), IsControl);
}

// The characters escaped by a letter after the backslash.
constexpr struct {
    char16_t c, letter;
} kLettered[] = {{u'\\', u'\\'}, {u'\r', u'r'}, {u'\n', u'n'}, {u'\t', u't'}};

// "\\", "\r", "\n", "\t", and "\x" with two hexadecimal digits for every other control and for
// each character of `syntax`: a fixed width, so no escape runs into the character after it.
QByteArray Escaped(const QString& text, QStringView syntax = {}) {
    QString out;
    for (const QChar c : text) {
        const auto lettered = std::find_if(std::begin(kLettered), std::end(kLettered),
                                           [c](const auto& l) { return l.c == c.unicode(); });
        if (lettered != std::end(kLettered))
            out.append(u'\\').append(QChar(lettered->letter));
        else if (IsControl(c) || syntax.contains(c))
            out += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            out += c;
    }
    return kEscapedMark + out.toUtf8();
}

int HexDigit(QChar c) {
    const char16_t u = c.toUpper().unicode();
    return u >= u'0' && u <= u'9' ? u - u'0' : u >= u'A' && u <= u'F' ? u - u'A' + 10 : -1;
}

// The text of an escaped form (after its mark). A backslash that Escaped did not write, one
// without a known letter or two digits after it, is kept as it stands.
QString Unescaped(const QByteArray& utf8) {
    const QString text = QString::fromUtf8(utf8);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        const auto lettered = std::find_if(std::begin(kLettered), std::end(kLettered),
                                           [next](const auto& l) { return l.letter == next.unicode(); });
        const int high = next == u'x' && i + 3 < text.size() ? HexDigit(text[i + 2]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 3]) : -1;
        if (text[i] != u'\\') {
            out += text[i];
        } else if (lettered != std::end(kLettered)) {
            out += QChar(lettered->c);
            ++i;
        } else if (low >= 0) {
            out += QChar(char16_t(high * 16 + low));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

QByteArray ValueBytes(const QString& value) {
    if (HasControl(value)) return Escaped(value);
    QByteArray bytes = cp1252::encode(value);
    bool fits = !bytes.startsWith(kUtf8Mark);
    for (qsizetype i = 0; fits && i < value.size(); ++i) fits = cp1252::fromUnicode(value[i].unicode()) >= 0;
    return fits ? bytes : kUtf8Mark + value.toUtf8();
}

QString ValueText(const QByteArray& bytes) {
    if (bytes.startsWith(kEscapedMark)) return Unescaped(bytes.mid(kEscapedMark.size()));
    if (bytes.startsWith(kUtf8Mark)) return QString::fromUtf8(bytes.mid(kUtf8Mark.size()));
    return cp1252::decode(bytes);
}

// A section or key name as stored: Windows-1252, or escaped where the name would not read back
// as itself: a control character, a "]" that would end a section name, an "=" that would end a
// key, or a key that would read as a comment or a section line.
QByteArray SectionBytes(const QString& name) {
    const QByteArray b = cp1252::encode(name);
    if (!HasControl(name) && !name.contains(u']') && !b.startsWith(kUtf8Mark)) return b;
    return Escaped(name, u"]");
}

QByteArray KeyBytes(const QString& name) {
    const QByteArray b = cp1252::encode(name);
    const bool opensLine = b.startsWith('[') || b.startsWith(';') || b.startsWith('#');
    if (!HasControl(name) && !name.contains(u'=') && !opensLine && !b.startsWith(kUtf8Mark)) return b;
    return Escaped(name, u"=");
}

QString NameText(const char* stored) {
    const QByteArray bytes(stored);
    return bytes.startsWith(kEscapedMark) ? Unescaped(bytes.mid(kEscapedMark.size())) : cp1252::decode(bytes);
}

bool IsAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}
}  // namespace

struct IniFile::Impl {
    // Case-insensitive names, duplicate keys kept (the first is the one read), no multi-line values.
    CSimpleIniA ini{false, true, false};

    // Loads a file's bytes; one with more line ends than the bound reads as empty.
    void Load(const QByteArray& data) {
        if (data.count('\n') + data.count('\r') <= kMaxIniFileLineEnds)
            ini.LoadData(data.constData(), static_cast<size_t>(data.size()));
    }

    // The spelling stored in the file for a section name, so that a name written in another
    // case finds it. The library folds ASCII letters only; accented letters are folded here.
    // A name with a control character was read as it stands (a header without its bracket
    // takes the lines after it into the name): it is found by its text too.
    QByteArray Section(const QString& name) const {
        const QByteArray b = SectionBytes(name);
        if ((IsAscii(name) && !HasControl(name)) || ini.GetSection(b.constData())) return b;
        CSimpleIniA::TNamesDepend names;
        ini.GetAllSections(names);
        for (const auto& n : names)
            if (NameText(n.pItem).compare(name, Qt::CaseInsensitive) == 0) return QByteArray(n.pItem);
        return b;
    }

    // The stored spelling of a key: a key rewritten in another case keeps its spelling.
    QByteArray Key(const QByteArray& section, const QString& name) const {
        const QByteArray b = KeyBytes(name);
        const CSimpleIniA::TKeyVal* keys = ini.GetSection(section.constData());
        if (!keys) return b;
        auto it = keys->find(CSimpleIniA::Entry(b.constData()));
        if (it != keys->end()) return QByteArray(it->first.pItem);
        if (IsAscii(name) && !HasControl(name)) return b;
        for (const auto& kv : *keys)
            if (NameText(kv.first.pItem).compare(name, Qt::CaseInsensitive) == 0)
                return QByteArray(kv.first.pItem);
        return b;
    }
};

namespace {

QString StripQuotes(QString v) {
    if (v.size() >= 2) {
        const QChar f = v.front();
        if ((f == u'"' || f == u'\'') && v.back() == f) return v.mid(1, v.size() - 2);
    }
    return v;
}

// The value as it must be stored to read back as it is: the reader drops blanks at both ends
// and one matching pair of quotes, so a value with blanks at an end, or one that is itself
// quoted, goes into one more pair of quotes. Every other value is stored as it is.
QString IniQuotedValue(const QString& value) {
    if (value.isEmpty()) return value;
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    const bool padded = blank(value.front()) || blank(value.back());
    if (!padded && StripQuotes(value).size() == value.size()) return value;
    return u'"' + value + u'"';
}

bool ParseInteger(const QString& text, int& out) {
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(u"0x", Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(u"-$"))
        v = -t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > 0xFFFFFFFFLL) return false;
    out = static_cast<int>(static_cast<int64_t>(v));  // 8 hex digits wrap as a 32-bit value
    return true;
}
}  // namespace

namespace {

// The lines of `bytes` that hold something, without their line ends.
QList<QByteArray> FilledLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    for (const QByteArray& line : QByteArray(bytes).replace('\r', '\n').split('\n'))
        if (!line.trimmed().isEmpty()) lines << line;
    return lines;
}

}  // namespace

bool ReadsBackWhole(const QByteArray& bytes) {
    if (bytes.size() > kMaxIniFileBytes) return false;
    const std::unique_ptr<IniFile> ini = IniFile::FromContents(bytes);
    return FilledLines(ini->Contents()) == FilledLines(bytes);
}

IniFile::IniFile(const QString& path, Links links)
    : d_(std::make_unique<Impl>()), path_(path), links_(links) {
    d_->ini.SetSpaces(false);
    // A file that cannot be read (a device or a FIFO among them) reads as empty, as one missing,
    // and so does one beyond the bounds.
    if (path.isEmpty()) return;
    QByteArray data;
    // A file the program names beside a project that is a link a write replaces: what the
    // link names is not this file, and none of it may reach the file written in its place.
    const int error = links == Links::KeptInFolder
                          ? ReadFileKeptInFolder(path, data, kMaxIniFileBytes, ReadsBackWhole)
                          : ReadFileBytes(path, data, kMaxIniFileBytes, NameRule::ProgramOwn);
    if (error == 0) d_->Load(data);
}

std::unique_ptr<IniFile> IniFile::FromContents(const QByteArray& contents) {
    std::unique_ptr<IniFile> ini(new IniFile(QString(), Links::Followed));
    ini->inMemory_ = true;
    if (contents.size() <= kMaxIniFileBytes) ini->d_->Load(contents);
    return ini;
}

IniFile::~IniFile() {
    // A write that failed was reported; the same bytes are not tried again.
    if (modified_ && !lastWriteFailed_ && !inMemory_) UpdateFile();
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const QByteArray sec = d_->Section(section);
    const char* v = d_->ini.GetValue(sec.constData(), d_->Key(sec, key).constData(), nullptr);
    if (!v) return def;
    return StripQuotes(ValueText(QByteArray(v)));
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const QString s = ReadString(section, key, QString());
    int v = 0;
    return ParseInteger(s, v) ? v : def;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

Extended IniFile::ReadFloat(const QString& section, const QString& key, Extended def) const {
    QString s = ReadString(section, key, QString()).trimmed();
    if (s.isEmpty()) return def;
    s.replace(u',', u'.');
    const QByteArray b = s.toLatin1();
    char* end = nullptr;
    const Extended v = strtold_l(b.constData(), &end, CNumberLocale());
    if (end == b.constData() || *end != '\0') return def;
    return v;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QByteArray sec = d_->Section(section);
    d_->ini.SetValue(sec.constData(), d_->Key(sec, key).constData(),
                     ValueBytes(IniQuotedValue(value)).constData(), nullptr, true);
    Changed();
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString& section, const QString& key, Extended value) {
    // Fifteen significant digits as "%.15Lg" gives them, with the point whatever the C locale is.
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, written.ptr - buf);
    const QString point = QLocale::system().decimalPoint();
    if (point != u".") s.replace(u'.', point);
    WriteString(section, key, s);
}

bool IniFile::SectionExists(const QString& section) const {
    return d_->ini.GetSection(d_->Section(section).constData()) != nullptr;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    const QByteArray sec = d_->Section(section);
    return d_->ini.GetValue(sec.constData(), d_->Key(sec, key).constData(), nullptr) != nullptr;
}

QStringList IniFile::ReadSections() const {
    CSimpleIniA::TNamesDepend names;
    d_->ini.GetAllSections(names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto& n : names) out << NameText(n.pItem);
    return out;
}

QStringList IniFile::ReadSection(const QString& section) const {
    CSimpleIniA::TNamesDepend names;
    d_->ini.GetAllKeys(d_->Section(section).constData(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    // The library folds ASCII letters only; names that differ only in the case of other letters
    // are one key too, the first spelling kept. A set keeps this linear in the section's size.
    QStringList out;
    out.reserve(qsizetype(names.size()));
    QSet<QString> seen;
    seen.reserve(qsizetype(names.size()));
    for (const auto& n : names) {
        QString k = NameText(n.pItem);
        const qsizetype before = seen.size();
        seen.insert(k.toCaseFolded());
        if (seen.size() != before) out << std::move(k);
    }
    return out;
}

void IniFile::EraseSection(const QString& section) {
    if (d_->ini.Delete(d_->Section(section).constData(), nullptr)) Changed();
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    const QByteArray sec = d_->Section(section);
    if (d_->ini.Delete(sec.constData(), d_->Key(sec, key).constData(), true)) Changed();
}

QByteArray IniFile::Contents() const {
    std::string out;
    d_->ini.Save(out, false);
    QByteArray bytes = QByteArray::fromStdString(out);
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    return bytes;
}

bool IniFile::UpdateFile() {
    if (inMemory_) return false;
    const int error = links_ == Links::KeptInFolder
                          ? WriteFileKeptInFolder(path_, Contents(), ReadsBackWhole, kMaxIniFileBytes)
                          : WriteFileReplacing(path_, Contents());
    if (error) ReportWriteFailure(path_, error);
    lastWriteFailed_ = error != 0;
    if (lastWriteFailed_) return false;
    modified_ = false;
    return true;
}
