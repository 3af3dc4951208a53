#pragma once
// A main window started in a temporary program folder, with the editor's or the stand-alone
// application's executable name, and helpers to run its event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "FakeLinks.h"
#include "app/MainWindow.h"
#include "core/services/Globals.h"
#include "platform/IniFile.h"

inline void ProcessEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        workingFolder = QDir::currentPath();
        // The category shown at start-up, empty: a program folder without it says so.
        QDir(folder.path()).mkpath(QStringLiteral("VLQ_BIBO"));
        QFile(Path("VLQ_BIBO/anzeigen.bib")).open(QIODevice::WriteOnly);
    }
    void TearDown() override {
        window.reset();
        QDir::setCurrent(workingFolder);
        ResetGlobals();
    }

    QString Path(const QString& relative) const { return folder.path() + u'/' + relative; }

    // Starts the program as `exeName` in the temporary folder (not yet shown).
    MainWindow& Start(const QString& exeName = QStringLiteral("zenvarit40"),
                      const QStringList& parameters = {}, AppLinks links = {}) {
        StartupOptions options;
        options.ExecutablePath = Path(exeName);
        options.Parameters = parameters;
        options.SplashMs = 0;
        window = std::make_unique<MainWindow>(options, std::move(links));
        window->AskSaveChanges = [this] {
            ++questions;
            return answer;
        };
        window->ShowError = [this](const QString& text) { errors.append(text); };
        // The boxes that tell kept edits, one a copy, each answered with `keptAnswer`.
        window->AskKeptEdits = [this](const QString& text, bool) {
            keptTold.append(text);
            return keptAnswer;
        };
        // Several copies in one box: each told as the box of one copy tells it, and answered so.
        window->AskKeptEditsListed = [this](const QStringList& texts) {
            std::vector<MainWindow::KeptAnswer> answers;
            bool opened = false;
            for (const QString& text : texts) {
                answers.push_back(window->AskKeptEdits(text, !opened));
                opened = opened || answers.back() == MainWindow::KeptAnswer::Open;
            }
            return answers;
        };
        // The note held long by another program: told (true), then no longer (false).
        window->TellNoteHeld = [this](bool held) { noteHeldTold.push_back(held); };
        // Saving edits taken back over a newer file of their project, answered `newerAnswer`.
        window->AskSaveOverNewer = [this](const QString& text) {
            newerAsked.append(text);
            return newerAnswer;
        };
        // No test meets the question before a start unless it answers it.
        window->AskRunActiveContent = [this](const std::vector<ActiveItem>& items) {
            asked.push_back(items);
            return runAnswer;
        };
        QObject::connect(window.get(), &MainWindow::Closed, [this] { closed = true; });
        return *window;
    }

    QTemporaryDir folder;
    QString workingFolder;
    // What the fake links were asked; declared before the window, which calls its links until
    // it is destroyed.
    LinkLog log;
    std::unique_ptr<MainWindow> window;
    int questions = 0;
    int answer = QMessageBox::No;
    QStringList errors;
    QStringList keptTold;
    MainWindow::KeptAnswer keptAnswer = MainWindow::KeptAnswer::Later;
    std::vector<bool> noteHeldTold;
    QStringList newerAsked;
    MainWindow::NewerAnswer newerAnswer = MainWindow::NewerAnswer::Cancel;
    bool closed = false;
    // The questions before starts, and the answer: "Run" when true.
    std::vector<std::vector<ActiveItem>> asked;
    bool runAnswer = false;
};
