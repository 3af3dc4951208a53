#include "instruments/InstrumentHost.h"

#include <QComboBox>
#include <algorithm>

#include "frontpanel/FP_Element.h"

void DockHostedWindow(TFP_Element& host, QWidget& window) {
    window.setParent(&host);
    FitHostedWindow(host, window);
    window.show();
}

void FitHostedWindow(TFP_Element& host, QWidget& window) {
    window.setGeometry(HostedWindowRect(host));
}

QRect HostedWindowRect(const TFP_Element& host) {
    const int f = host.FrameWidth();
    return {f, f, std::max(0, host.width() - 2 * f), std::max(0, host.height() - 2 * f)};
}

QRect StoredWindowRect(int left, int top, int width, int height) {
    constexpr int kMaxSize = 8192, kMaxPlace = 2 * kMaxSize;
    return {std::clamp(left, -kMaxPlace, kMaxPlace), std::clamp(top, -kMaxPlace, kMaxPlace),
            std::clamp(width, 0, kMaxSize), std::clamp(height, 0, kMaxSize)};
}

QRect WindowBounds(const QWidget& window, const TFP_Element* host) {
    return host && window.parentWidget() == host ? HostedWindowRect(*host) : window.geometry();
}

void StepWithin(QComboBox& combo, int delta) {
    const int i = combo.currentIndex() + delta;
    if (i >= 0 && i < combo.count()) combo.setCurrentIndex(i);
}

void StepAround(QComboBox& combo) {
    const int next = combo.currentIndex() + 1;
    combo.setCurrentIndex(next >= combo.count() ? 0 : next);
}

void FillPanel(QWidget* panel, TColor colour) {
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, ToQColor(colour));
    panel->setPalette(p);
    panel->setAutoFillBackground(true);
}
