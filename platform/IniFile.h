#pragma once
// INI files with the semantics of the Windows profile functions: section and key names
// compare without case, file order is kept, the first of duplicate keys wins, one matching
// pair of quotes is stripped (and added on writing where a value needs it to read back as
// written: blanks at an end, quotes around it), missing keys give the caller's default,
// writes never drop other sections; the file is Windows-1252 with CRLF line ends. A value that Windows-1252
// cannot hold (a path with Cyrillic or CJK folders) is stored as the UTF-8 byte-order mark
// (EF BB BF) followed by the value in UTF-8, so that it reads back exactly. A value or name
// with a control character other than the tab (a line break, which would start an entry of its
// own), and a name the line would misread ("]" in a section; "=" in a key or "[", ";", "#"
// at its start), is stored as the mark,
// the byte FF and UTF-8 with those characters escaped ("\n", "\r", "\t", "\\", "\x" and two
// hexadecimal digits): it reads back as one entry and no line break reaches the file. Files
// without such texts are byte for byte what they were.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/Extended.h"

// Whether a file of `bytes`, written again as settings, keeps every line it has (blank lines
// and line ends aside): each line is a section or a key the settings hold as they stand. Lines
// of any other kind (notes, a comment at the end) would be lost.
bool ReadsBackWhole(const QByteArray& bytes);

class IniFile {
public:
    // Whose file it is, and so how a symbolic link at its name is taken. Every file says its
    // rule; there is no default, so that a new file cannot fall to the loose one.
    // - Followed: a file the program names itself (its own settings): read and written through
    //   a link.
    // - KeptInFolder: a file a project or its panel names (a side file beside it, a settings
    //   file the panel saves or loads): the gate's safe rule. A link there is followed only
    //   while it leads to a file beside it that a project may write unasked
    //   (WriteFileKeptInFolder: neither hidden nor one code is loaded from) and that file reads
    //   back whole (ReadsBackWhole: a notes file there keeps every line); a link that leads out
    //   of its folder is replaced by the file on a write and reads as an empty file.
    enum class Links { Followed, KeptInFolder };
    // The largest file read: far beyond any settings file, so that a device named as one
    // cannot fill the memory of the program. A longer one reads as empty.
    static constexpr qint64 kMaxFileBytes = qint64(64) << 20;
    // Loads `path` when it exists; a missing file is an empty INI.
    explicit IniFile(const QString& path, Links links);
    // An INI held in memory, read from `contents` as a file is read (within the same bounds):
    // it reads and writes no file itself; its owner writes Contents() where it belongs (through
    // a folder's descriptor).
    static std::unique_ptr<IniFile> FromContents(const QByteArray& contents);
    // Writes pending changes (see UpdateFile), so nothing written is lost.
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& FileName() const { return path_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, "$hex" or "0xhex"; anything else gives `def`.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Any non-zero integer is true.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // Accepts "," and "." as decimal separator, so files move between locales.
    Extended ReadFloat(const QString& section, const QString& key, Extended def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);  // "1" / "0"
    void WriteFloat(const QString& section, const QString& key, Extended value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;                       // in file order
    QStringList ReadSection(const QString& section) const;  // key names in file order
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Writes the file now through the program's one writer, so a failed write keeps the old
    // file and is reported (FileIO.h). Returns false when it could not be written.
    bool UpdateFile();
    bool Modified() const { return modified_; }

    // The bytes the file would have now; for tests and for copies.
    QByteArray Contents() const;

private:
    struct Impl;
    void Changed() {
        modified_ = true;
        lastWriteFailed_ = false;
    }

    std::unique_ptr<Impl> d_;
    QString path_;
    Links links_;
    bool modified_ = false;
    bool lastWriteFailed_ = false;
    bool inMemory_ = false;
};
