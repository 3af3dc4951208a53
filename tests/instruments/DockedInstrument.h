#pragma once
// What the oscilloscope's and the logic analyser's cases share: the component on a bench with
// its window docked in a shown panel element, and the records' bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QMouseEvent>
#include <memory>

#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/Hotkey.h"
#include "instruments/InstrumentHost.h"
#include "support/ComponentBench.h"

inline QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QByteArray RecordOf(const TIOBauteil& c) {
    ValueWriter w(StreamKind::File);
    c.SaveToStream(w);
    return w.Data();
}

inline QByteArray CommonPartOf(const TIOBauteil& c) {
    ValueWriter w(StreamKind::File);
    c.TIOBauteil::SaveToStream(w);
    return w.Data();
}

// Component `C` (class `className`) bound to element `E` named `elementName`, German texts.
template <class C, class E>
class DockedInstrumentTest : public ::testing::Test {
protected:
    DockedInstrumentTest(const char* className, const char* elementName, QSize size)
        : bench{QString::fromLatin1(className)}, elementName_(QString::fromLatin1(elementName)), size_(size) {}

    void SetUp() override {
        LanguageIndex = 0;
        BuildTranslationTable();
        e = std::make_unique<E>();
        e->ElementName = elementName_;
        c().SetFrontElement(e.get());
        c().BindFrontElement(*e);
        e->resize(size_);
        e->show();
    }
    void TearDown() override {
        c().SetFrontElement(nullptr);
        e.reset();
    }

    C& c() { return bench.As<C>(); }
    void Hotkey(int action) {
        THotkey h;
        h.ActionIndex = action;
        e->HotkeyAction(h);
    }

    ComponentBench bench;
    std::unique_ptr<E> e;

private:
    QString elementName_;
    QSize size_;
};

// An element `E` of 333 x 222 writes its size after the common fields and reads it back.
template <class E>
void ExpectElementRecordHoldsItsSize() {
    E e;
    e.resize(333, 222);
    ValueWriter w(StreamKind::File);
    e.SaveToStream(w);
    ValueWriter common(StreamKind::File);
    e.TFP_Element::SaveToStream(common);
    EXPECT_EQ(w.Data().mid(common.Data().size()).toHex(' ').toStdString(), "4d 01 de 00");
    E back;
    ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
    back.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(back.size(), QSize(333, 222));
}

// A drag with the left button on `handle` from `from` to `to` (global points), through a
// point just short of the drag distance; the events as the handle gets them.
inline void DragOn(QWidget& handle, QPoint from, QPoint to) {
    const auto send = [&handle](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(handle.mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(&handle, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(2, 1), Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The instrument window of `host` leaves it by a drag on its tool column `handle`, keeps its
// size and the place the drag gave it, and docks back when dragged onto its element. A close
// request of the floating window docks it back (`closeDocks`) or is refused.
inline void ExpectUndocksByDragAndDocksBack(TFP_Element& host, QWidget& window, QWidget& handle,
                                            bool closeDocks) {
    const QRect docked = HostedWindowRect(host);
    ASSERT_EQ(window.parentWidget(), &host);
    ASSERT_EQ(window.geometry(), docked);
    // A short move is a click: nothing floats.
    const QPoint grip = handle.mapToGlobal(QPoint(4, handle.height() - 4));
    DragOn(handle, grip, grip + QPoint(2, 2));
    EXPECT_EQ(window.parentWidget(), &host);

    const auto floatAway = [&] {
        const QSize size = window.size();
        const QPoint onWindow = grip - window.mapToGlobal(QPoint());
        const QPoint away = host.mapToGlobal(QPoint(host.width() + 150, host.height() + 100));
        DragOn(handle, grip, away);
        EXPECT_TRUE(window.isWindow());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.parentWidget(), host.window()) << "a tool window of the panel";
        EXPECT_EQ(window.pos(), away - onWindow) << "the grip stays under the mouse";
        EXPECT_EQ(window.size(), size);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_TRUE(HostedWindowFloats(host, window));
        EXPECT_EQ(WindowBounds(window, &host), window.geometry());
    };
    floatAway();
    // The element's size no longer rules the floating window.
    host.resize(host.size() + QSize(20, 10));
    EXPECT_EQ(window.size(), docked.size());
    const QRect dockedNow = HostedWindowRect(host);

    EXPECT_FALSE(window.close());
    if (closeDocks) {
        EXPECT_EQ(window.parentWidget(), &host);
        EXPECT_EQ(window.geometry(), dockedNow);
        EXPECT_TRUE(window.isVisible());
        floatAway();
    } else {
        EXPECT_TRUE(window.isWindow()) << "the close request is refused";
        EXPECT_TRUE(window.isVisible());
    }

    // Dragged onto its element, it docks back and fills it again.
    const QPoint from = handle.mapToGlobal(QPoint(4, 4));
    DragOn(handle, from, host.mapToGlobal(host.rect().center()));
    EXPECT_EQ(window.parentWidget(), &host);
    EXPECT_FALSE(window.isWindow());
    EXPECT_EQ(window.geometry(), dockedNow);
    EXPECT_TRUE(window.isVisible());
}
