// The registry walk: every registered component class (hardware interfaces and the old hardware
// names included) and every registered element kind, through damaged and mutated records. A
// class or kind joins by being registered.
//
// Per class, in a project of its own as the editor saves it: the default record and one with
// every value the scan finds moved off its default; every prefix of the record is a clean read
// error (a message, nothing left on the sheet or the panel); mutated copies either read or fail
// cleanly, and what reads survives a start, 100 steps, a paint at three sizes, a save and a
// stop, and then a start and stop with a damaged side file. Per element kind, the same for its
// record read by a design of its own. Decor kinds also go through a project's design part.
#include <QFile>
#include <QSet>
#include <iostream>
#include <list>

#include "WalkSupport.h"
#include "app/AppFixture.h"
#include "app/ClassRegistration.h"
#include "app/ProjectFiles.h"
#include "core/model/IOBauteil.h"
#include "core/services/Globals.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/sheet/SheetEditor.h"
#include "frontpanel/Design.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelLink.h"
#include "hardware/HardwareClasses.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/HardwareDialog.h"
#include "hardware/framework/InterfaceRegistry.h"

namespace {

// Many small shards: an interface with a long record is cut ten times as often as an average
// class and more, and with a few shards on as many processors the last one started only when the
// slowest ended, an hour and more into the run.
constexpr int kShards = 64;
constexpr int kElementShards = 4;
constexpr int kSteps = 100;
constexpr int kCutsAfterRecord = 8;

// Every class a file may name that the program registers: the component classes, a hardware
// component for every registered interface class (the editor's "Hardware" key), and the old
// hardware names whose interface is built.
QStringList WalkedClasses() {
    ClassRegistry registry;
    registerProgramClasses(registry);
    QStringList names = RegisteredClassesInOrder(registry);
    for (const QString& in : ProgramInterfaces().Names()) names.append(QStringLiteral("Hardware") + in);
    for (const OldHardwareName& old : OldHardwareNames())
        if (ProgramInterfaces().Knows(QString::fromLatin1(old.InterfaceClass)))
            names.append(QString::fromLatin1(old.OldName));
    return names;
}

QByteArray ShortTextBytes(const QString& s) {
    return walk::TaggedText(s);
}

// What one record's walk did, for the listing.
struct Tally {
    int Records = 0, Prefixes = 0, Mutations = 0, Read = 0, Refused = 0;
    QString Text() const {
        return QStringLiteral("%1 records, %2 prefixes, %3 mutations (%4 read, %5 refused)")
            .arg(Records)
            .arg(Prefixes)
            .arg(Mutations)
            .arg(Read)
            .arg(Refused);
    }
};

class WalkFixture : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        AppLinks links;
        links.FrontPanel = CreateFrontPanelLink();
        links.Hardware = CreateHardwareLink();
        links.Tools = std::make_unique<HardwareToolsLink>();
        Start(QStringLiteral("zenvarit40"), {}, std::move(links));
        runAnswer = true;
        // Steps come from the walk, not from a timer.
        window->cbSpeedChange(1);
        projectFile = Path(QStringLiteral("walk.prj"));
        savedFile = Path(QStringLiteral("saved.prj"));
        registerProgramClasses(registry);
    }

    TDesign& Design() { return *window->FrontPanel().MainDesign(); }
    TFrontplatte& PanelWindow() { return static_cast<PanelLink&>(window->FrontPanel()).Window(); }

    // The project as the editor saves it.
    QByteArray ProjectBytes(StreamKind kind = StreamKind::File) {
        window->FrontPanel().NumberZOrder();
        ValueWriter w(kind);
        WriteProjectHeader(w, false);
        window->MainSheet().WriteSheet(w, false);
        if (kind == StreamKind::File) window->FrontPanel().WriteProjectParts(w);
        return w.Data();
    }

    // Where the main design's part ends in the project.
    qsizetype DesignEnd() {
        window->FrontPanel().NumberZOrder();
        ValueWriter w(StreamKind::File);
        WriteProjectHeader(w, false);
        window->MainSheet().WriteSheet(w, false);
        Design().WriteDesign(w);
        return w.Data().size();
    }

    bool Open(const QByteArray& bytes) {
        QFile f(projectFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write";
        f.close();
        errors.clear();
        return window->OpenProject(projectFile);
    }

    bool Empty() { return window->MainSheet().ObjectCount() == 0 && Design().Elements.empty(); }

    // A refused file leaves a message and nothing of itself.
    void ExpectCleanRefusal(const QString& what) {
        EXPECT_FALSE(errors.isEmpty()) << what.toStdString() << ": refused without a message";
        EXPECT_TRUE(Empty()) << what.toStdString() << ": a refused file left objects behind";
    }

    // Paints every element at three sizes, the panel and the editor at three window sizes.
    // Each size has one picture for the whole walk: under the address sanitizer a new picture
    // of a megabyte or more is fresh memory every time, and its page faults took about a
    // quarter of the walk's time. What is painted is the same.
    void PaintAtThreeSizes() {
        static const QSize kElementSizes[] = {QSize(3, 3), QSize(160, 96), QSize(900, 700)};
        static const QSize kWindowSizes[] = {QSize(80, 60), QSize(320, 240), QSize(800, 600)};
        const std::vector<TFP_Element*> elements = Design().Elements;
        for (TFP_Element* e : elements) {
            const QSize was = e->size();
            for (const QSize s : kElementSizes) {
                e->resize(s);
                e->render(&Picture(s));
            }
            e->resize(was);
        }
        for (const QSize s : kWindowSizes) {
            // As a grab of the whole window: its background and every child.
            PanelWindow().resize(s);
            PanelWindow().render(&Picture(PanelWindow().size()));
            window->resize(s);
            window->render(&Picture(window->size()));
        }
    }

    QImage& Picture(const QSize& size) {
        for (QImage& p : pictures)
            if (p.size() == size) return p;
        // A window's least size may differ from record to record: the pictures kept stay few.
        if (pictures.size() >= 16) pictures.pop_front();
        return pictures.emplace_back(size, QImage::Format_ARGB32_Premultiplied);
    }

    void RunSteps() {
        for (int i = 0; i < kSteps && SimRunning; ++i) {
            try {
                window->MainSheet().SimStep();
            } catch (const std::exception&) {
                break;
            }
        }
    }

    // What reads must run: start, steps, paint, save, stop; then again with every value of its
    // side file damaged.
    void Survive() {
        window->StartSimulation();
        RunSteps();
        PaintAtThreeSizes();
        window->SaveProject(savedFile, true);
        window->SB_StopClick();
        DamageSideFile();
        window->StartSimulation();
        RunSteps();
        window->SB_StopClick();
        QCoreApplication::processEvents();
    }

    // Every value of the component-state file set to a hostile text.
    void DamageSideFile() {
        const QString name = ComponentStateFileName(projectFile, AppFolder);
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly)) return;
        const QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        static const char* const kValues[] = {
            "",    "-1",   "2147483647", "-2147483648", "99999999999999999999",
            "NaN", "-Inf", "1e4000",     "\x01\xff",    "0x7FFFFFFF"};
        QByteArray out;
        int k = 0;
        for (const QByteArray& line : lines) {
            const qsizetype eq = line.indexOf('=');
            out += eq < 0 ? line : line.left(eq + 1) + kValues[k++ % std::size(kValues)] + '\r';
            out += '\n';
        }
        if (f.open(QIODevice::WriteOnly)) f.write(out);
    }

    // Reads one mutated project: refused cleanly, or survives a run.
    void TryMutation(const QString& what, const QByteArray& bytes, Tally& tally) {
        ++tally.Mutations;
        const walk::Guard guard(what);
        if (Open(bytes)) {
            ++tally.Read;
            Survive();
        } else {
            ++tally.Refused;
            ExpectCleanRefusal(what);
        }
    }

    // The walk of one project holding what is to be walked, from `from` (the first byte of its
    // record) on; cuts before `strictEnd` must be refused.
    bool WalkProject(const QString& name, const QByteArray& bytes, qsizetype from, qsizetype strictEnd,
                     Tally& tally) {
        ++tally.Records;
        {
            const walk::Guard guard(name + QStringLiteral(" as written"));
            if (!Open(bytes)) {
                ADD_FAILURE() << name.toStdString() << " does not read: " << errors.join(u'\n').toStdString();
                return false;
            }
            Survive();
        }
        // Every cut inside the record, and a few in what follows it (the print settings and the
        // design part, which the decor walk takes byte by byte).
        std::vector<qsizetype> cuts;
        // A long record (an interface's tables) is cut at most MaxCuts times, evenly.
        const int maxCuts = walk::Settings().MaxCuts;
        const qsizetype step = std::max<qsizetype>(
            walk::Settings().PrefixStep, maxCuts > 0 ? (strictEnd - from + maxCuts - 1) / maxCuts : 1);
        for (qsizetype cut = from; cut < strictEnd; cut += step) cuts.push_back(cut);
        for (int k = 0; k < kCutsAfterRecord; ++k)
            cuts.push_back(strictEnd + (bytes.size() - strictEnd) * k / kCutsAfterRecord);
        for (const qsizetype cut : cuts) {
            ++tally.Prefixes;
            const QString what =
                QStringLiteral("%1 cut to %2 of %3 bytes").arg(name).arg(cut).arg(bytes.size());
            const walk::Guard guard(what);
            const bool read = Open(bytes.left(cut));
            if (cut < strictEnd) {
                EXPECT_FALSE(read) << what.toStdString() << " reads";
                if (!read) ExpectCleanRefusal(what);
            } else if (!read) {
                ExpectCleanRefusal(what);
            }
        }
        std::mt19937 g = walk::Generator(name + QString::number(tally.Records));
        int k = 0;
        for (const QByteArray& m : walk::Mutations(bytes, from, std::max(strictEnd, from + 1),
                                                   walk::Settings().MutationsPerRecord, g))
            TryMutation(QStringLiteral("%1 mutation %2").arg(name).arg(k++), m, tally);
        return true;
    }

    // The record with every value the scan finds moved off its default, where the project
    // still reads with it.
    QByteArray AwayFromDefaults(const QString& name, const QByteArray& bytes, qsizetype from, qsizetype to) {
        QByteArray away = bytes;
        for (const walk::Field& f : walk::ScanFields(bytes, from, to)) {
            const QByteArray tried = walk::Away(away, f);
            if (tried == away) continue;
            const walk::Guard guard(name + QStringLiteral(" moving a value off its default"));
            if (Open(tried)) away = tried;
        }
        // As the program writes it back.
        const walk::Guard guard(name + QStringLiteral(" with values off their defaults"));
        EXPECT_TRUE(Open(away));
        return ProjectBytes();
    }

    // Places a new object of the class as the editor does; false when none can be made.
    bool Place(const QString& name) {
        if (SimRunning) window->SB_StopClick();
        errors.clear();
        window->ResetProject();
        // A "Hardware" key names an interface class: the editor makes its component.
        const bool hardware = name.startsWith(QLatin1String("Hardware")) && !registry.Knows(name);
        std::unique_ptr<TBauteil> object = hardware ? nullptr : registry.Create(name);
        if (!hardware && !object) return false;
        if (hardware || dynamic_cast<TIOBauteil*>(object.get())) {
            window->AddComponentOfKey(name);
            // The new component hangs at the mouse until a click puts it down.
            window->MainSheet().Editor().MouseUp(Qt::LeftButton, {}, QPoint());
        } else {
            window->MainSheet().AppendObject(std::move(object));
        }
        return window->MainSheet().ObjectCount() > 0;
    }

    // The first byte of the record of the object stored under `className` in `bytes`.
    static qsizetype RecordStart(const QByteArray& bytes, const QString& className) {
        const QByteArray stored = ShortTextBytes(className);
        const qsizetype at = bytes.indexOf(stored, kProjectHeaderSize);
        return at < 0 ? -1 : at + stored.size();
    }

    void WalkClass(const QString& name) {
        Tally tally;
        {
            const walk::Guard guard(name + QStringLiteral(" placed"));
            if (!Place(name)) {
                ADD_FAILURE() << name.toStdString()
                              << " cannot be built: " << errors.join(u'\n').toStdString();
                return;
            }
        }
        TBauteil* object = nullptr;
        for (const auto& o : window->MainSheet().Objects())
            if (!object || dynamic_cast<TIOBauteil*>(o.get())) object = o.get();
        const QString stored = QString::fromLatin1(object->ClassName());
        for (int pass = 0; pass < 2; ++pass) {
            if (pass > 0) {
                const walk::Guard guard(name + QStringLiteral(" placed again"));
                if (!Place(name)) {
                    ADD_FAILURE() << name.toStdString()
                                  << " cannot be built again: " << errors.join(u'\n').toStdString()
                                  << (SimRunning ? " (running)" : "");
                    return;
                }
            }
            QByteArray bytes = ProjectBytes();
            qsizetype from = RecordStart(bytes, stored);
            if (from < 0) {
                ADD_FAILURE() << name.toStdString() << ": its class name is not in the project";
                return;
            }
            // Up to the print settings every byte belongs to the record and its element.
            const QByteArray memory = ProjectBytes(StreamKind::Memory);
            qsizetype strictEnd = bytes.startsWith(memory) ? memory.size() : from;
            if (pass == 1) {
                bytes = AwayFromDefaults(name, bytes, from, strictEnd);
                from = RecordStart(bytes, stored);
                const QByteArray away = ProjectBytes(StreamKind::Memory);
                strictEnd = from >= 0 && bytes.startsWith(away) ? away.size() : from;
            }
            if (!WalkProject(name + (pass ? QStringLiteral(" (values off their defaults)") : QString()),
                             bytes, from, strictEnd, tally))
                return;
        }
        std::cout << "walked " << name.toStdString() << ": " << tally.Text().toStdString() << std::endl;
    }

    QString projectFile, savedFile;
    std::list<QImage> pictures;
    ClassRegistry registry;
    walk::ModalCloser closer;
};

class RegistryWalk : public WalkFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RegistryWalk, EveryClassReadsOrRefusesEveryDamagedRecord) {
    const QStringList names = WalkedClasses();
    ASSERT_GT(names.size(), 100);
    // One class alone, to look into what the walk found there.
    const QString only = qEnvironmentVariable("ZEN_WALK_ONLY");
    for (qsizetype i = GetParam(); i < names.size(); i += kShards)
        if (only.isEmpty() || names[i] == only) WalkClass(names[i]);
}

INSTANTIATE_TEST_SUITE_P(Shards, RegistryWalk, ::testing::Range(0, kShards));

// The decor kinds through the design part of a project.
class DecorWalk : public WalkFixture {};

TEST_F(DecorWalk, EveryDecorKindReadsOrRefusesEveryDamagedRecord) {
    int walked = 0;
    for (const ElementKind* kind : ElementClasses().Kinds()) {
        if (!kind->Decor()) continue;
        const QString name = kind->StreamName();
        Tally tally;
        if (SimRunning) window->SB_StopClick();
        window->ResetProject();
        ASSERT_NE(Design().AddElement(name), nullptr) << name.toStdString() << " cannot be built";
        const QByteArray bytes = ProjectBytes();
        const qsizetype from = RecordStart(bytes, name);
        ASSERT_GE(from, 0) << name.toStdString();
        // The design's own settings follow its elements: every cut before its end is damage.
        if (!WalkProject(name, bytes, from, DesignEnd(), tally)) continue;
        ++walked;
        std::cout << "walked " << name.toStdString() << ": " << tally.Text().toStdString() << std::endl;
    }
    EXPECT_GT(walked, 0);
}

// Every element kind's record read by a design of its own: prefixes, mutations, a paint.
class ElementWalk : public WalkFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ElementWalk, EveryKindReadsOrRefusesEveryDamagedRecord) {
    TDesign& design = Design();
    const std::vector<const ElementKind*> kinds = ElementClasses().Kinds();
    ASSERT_GT(kinds.size(), 20u);
    for (size_t i = size_t(GetParam()); i < kinds.size(); i += kElementShards) {
        const ElementKind* kind = kinds[i];
        const QString name = kind->StreamName();
        Tally tally;
        TFP_Element* e = nullptr;
        {
            const walk::Guard guard(name + QStringLiteral(" made"));
            e = design.AddElement(name);
        }
        ASSERT_NE(e, nullptr) << name.toStdString() << " cannot be built";
        ValueWriter w(StreamKind::File);
        design.WriteElement(e, w);
        design.RemoveElement(e);
        const QByteArray bytes = w.Data();
        const auto read = [&](const QByteArray& b, const QString& what) {
            const walk::Guard guard(what);
            TFP_Element* into = design.AddElement(name);
            ValueReader r(b, StreamKind::File, kFormatVersion);
            bool ok = true;
            try {
                design.ReadElement(into, r, kFormatVersion);
            } catch (const StreamError&) {
                ok = false;
            }
            if (ok) {
                for (const QSize s : {QSize(2, 2), QSize(160, 96), QSize(900, 700)}) {
                    into->resize(s);
                    QImage image(s, QImage::Format_ARGB32_Premultiplied);
                    into->render(&image);
                }
            }
            design.RemoveElement(into);
            return ok;
        };
        ++tally.Records;
        EXPECT_TRUE(read(bytes, name)) << name.toStdString();
        for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
            ++tally.Prefixes;
            const QString what =
                QStringLiteral("%1 cut to %2 of %3 bytes").arg(name).arg(cut).arg(bytes.size());
            EXPECT_FALSE(read(bytes.left(cut), what)) << what.toStdString() << " reads";
        }
        std::mt19937 g = walk::Generator(name);
        int k = 0;
        for (const QByteArray& m :
             walk::Mutations(bytes, 0, bytes.size(), 4 * walk::Settings().MutationsPerRecord, g)) {
            ++tally.Mutations;
            (read(m, QStringLiteral("%1 mutation %2").arg(name).arg(k++)) ? tally.Read : tally.Refused)++;
        }
        EXPECT_TRUE(design.Elements.empty()) << name.toStdString() << " left an element behind";
        std::cout << "walked " << name.toStdString() << ": " << tally.Text().toStdString() << std::endl;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ElementWalk, ::testing::Range(0, kElementShards));

}  // namespace
