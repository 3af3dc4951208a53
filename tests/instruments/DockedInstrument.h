#pragma once
// What the oscilloscope's and the logic analyser's cases share: the component on a bench with
// its window docked in a shown panel element, and the records' bytes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/Hotkey.h"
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
