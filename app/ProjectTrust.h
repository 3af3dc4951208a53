#pragma once
// A project is a document: before the first start of a project that acts outside its circuit
// (ActiveContent: programs, window messages, libraries, mail with files, files written outside
// its folder) the editor lists what it will do and asks. What the user let run is kept in the
// program's own settings, never in the project: "Settings\TRUST.INI", section [Projects], one
// key per project holding the SHA-256 of the project file's bytes, a blank and its path. A
// project whose bytes changed is asked about again; the examples as shipped are known by their
// hashes in the program folder's "Beispiele" only, and a stand-alone application is the user's own build and
// never asks.
#include <QByteArray>
#include <QString>
#include <vector>

#include "core/sheet/ActiveContent.h"

// The projects the user let run.
class ProjectTrust {
public:
    explicit ProjectTrust(QString iniPath) : iniPath_(std::move(iniPath)) {}

    // Whether the file `path` whose bytes have the SHA-256 `sha` (hex) may run without asking:
    // the user let exactly these bytes at this path run, or they are a shipped example in the
    // program folder's "Beispiele".
    bool IsTrusted(const QString& path, const QString& sha) const;
    // Remembers that the file `path` with the SHA-256 `sha` may run, in place of what was kept
    // for that path. False when the settings could not be written (the writer reports why).
    bool Remember(const QString& path, const QString& sha);

    // The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
    static QString Sha256(const QByteArray& bytes);
    // Whether `sha` is the hash of an example project as the program ships it.
    static bool IsShippedExample(const QString& sha);
    // Whether `path` is a shipped example in its place: its bytes are one (IsShippedExample)
    // and it lies in the program folder's "Beispiele", links followed.
    static bool IsShippedExampleAt(const QString& path, const QString& sha);

private:
    QString iniPath_;
};

// The project shown in the editor, as far as running it goes: what of its active content the
// user confirmed, and the file it came from, so that a confirmation can be kept for the file.
class TrustSession {
public:
    explicit TrustSession(ProjectTrust& store) : store_(store) {}

    // The project was read from `path`; `content` is what it holds (ActiveContentToConfirm).
    // A trusted file counts as confirmed.
    void Opened(const QString& path, const QByteArray& bytes, const std::vector<ActiveItem>& content);
    // The same with the file's hash (ProjectTrust::Sha256) taken beforehand.
    void OpenedWithHash(const QString& path, const QString& sha, const std::vector<ActiveItem>& content);
    // The project was written to `path` as `bytes`. When everything it holds was confirmed,
    // the new file is remembered: the user's own save is no outside change.
    void Saved(const QString& path, const QByteArray& bytes, const std::vector<ActiveItem>& content);
    // A new, empty project.
    void Reset();

    // Whether a start of a project holding `content` must ask first.
    bool MustAsk(const std::vector<ActiveItem>& content) const;
    // The user said "Run" to `content`. When the file the project came from holds exactly
    // this, it is remembered; otherwise the next save remembers it.
    void Confirmed(const std::vector<ActiveItem>& content);

private:
    ProjectTrust& store_;
    std::vector<ActiveItem> confirmed_;
    QString path_, sha_;
    // What the file `path_` holds.
    std::vector<ActiveItem> inFile_;
};
