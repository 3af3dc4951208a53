#pragma once
// The pointer instrument of the panel: a meter movement that paints one of eight instrument faces
// (scale, mirror strip, four texts) and moves its needle with damped inertia on its own timer,
// the element that maps a value onto the needle's angle and keeps the settings, and the
// component on the sheet that writes its input into the element when it changed.
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <vector>

#include "core/services/props/PropertyRows.h"
#include "frontpanel/DisplayComponent.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;

// Colour presets of the meter: black, white or yellow face.
enum class TFarbStil : uint8_t { schwarz, weiss, gelb };

// The movement. Angles run from 3π/4 (right end of the range) to 5π/4 (left end). The face is
// kept as a picture; the needle is drawn into it in XOR, so moving it touches only the needle's
// pixels and the face is painted anew only when something else changed.
class tmesswerk : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTypes = 8;

    explicit tmesswerk(QWidget* parent = nullptr);

    QPoint Pivot;
    // No own background: the panel colour shows (element transparent or following the panel).
    bool NoBackground = false;
    int16_t MSkalenteile = 20;
    int16_t MGrossStart = 1;
    int16_t MGrossSchritt = 5;
    int16_t MTraegheit = 20;
    double TargetAngle;
    double NeedleAngle;
    // Unit, left value, right value, caption.
    QString UnitText, LeftText, RightText, CaptionText;
    TColor TextColor = 0x000000;
    TColor NeedleColor = 0x0000FF;
    TColor MirrorColor = clBtnFace;
    TColor BackColor = 0xFFFFFF;
    bool NeedleShown = false;
    bool Busy = true;
    // 0 arc, 1 straight level, 2 and 3 straight upright from the left / right, 4..7 quarter arcs
    // with the pivot bottom left, bottom right, top left, top right.
    uint8_t MeterType = 0;
    // 0 linear, 1 logarithmic rising, 2 logarithmic falling, 3 none.
    uint8_t ScaleLaw = 0;

    // The needle's tip at angle θ, and the needle's two lines.
    QPoint NeedleTip(double theta) const;
    // A point of the scale at radius r and angle θ.
    QPoint ScalePoint(double r, double theta) const;
    // The angle of scale tick i (0..MSkalenteile) under the scale law.
    double TickAngle(int i) const;
    // Whether tick i is long (the first tick at the left end is drawn before them).
    std::vector<bool> LongTicks() const;
    // Recomputes Pivot for the current type and size.
    void ComputePivot();

    // Draws the needle with its tip at P: erases the old one and draws the new one in XOR,
    // then shows the changed pixels.
    void DrawNeedle(QPoint tip);
    void DrawNeedleAt(double theta) { DrawNeedle(NeedleTip(theta)); }
    // One inertia tick (the timer's handler).
    void InertiaTick();
    QTimer& Timer() { return timer_; }
    // The face is painted anew at the next paint.
    void InvalidateFace();
    // The face as shown, painted now.
    const QImage& Face();
    // Where each text goes and its font height, after a change of texts or size.
    void LayoutLabels();
    struct Label {
        QRect Rect;
        int FontHeight = 0;  // character height in pixels
    };
    std::array<Label, 4> Labels;  // unit, left value, right value, caption

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PaintFace(QPainter& p);
    void DrawScale(QPainter& p);
    // Draws the two needle lines of `line` (and its offset) in XOR into the face.
    void XorNeedle(const QLine& line, QPoint offset);
    QColor BackgroundShown() const;

    QTimer timer_;
    QImage face_;
    bool faceValid_ = false;
    bool blitOnly_ = false;
    bool building_ = false;
    // The needle as last drawn: first line and the offset of the second.
    QLine lastLine_;
    QPoint lastOffset_;
    QPoint lastTip_;
};

class TMeter : public TFP_Element {
    Q_OBJECT

public:
    explicit TMeter(QWidget* owner = nullptr);

    tmesswerk* Movement() const { return movement_; }

    // The value shown; kept clamped into the range.
    double MWert() const { return mWert_; }
    void SetMWert(double x);
    double MLinks() const { return mLinks_; }
    void SetMLinks(double x);
    double MRechts() const { return mRechts_; }
    void SetMRechts(double x);
    QString MEinheit() const { return mEinheit_; }
    void SetMEinheit(const QString& unit);
    QString Caption() const;
    void SetCaption(const QString& caption);
    int MSkalenteile() const { return movement_->MSkalenteile; }
    void SetMSkalenteile(int n);
    int MGrossStart() const { return movement_->MGrossStart; }
    void SetMGrossStart(int n);
    int MGrossSchritt() const { return movement_->MGrossSchritt; }
    void SetMGrossSchritt(int n);
    int MTraegheit() const { return movement_->MTraegheit; }
    void SetMTraegheit(int n);
    TFarbStil FarbStil() const { return farbStil_; }
    void SetFarbStil(TFarbStil style);
    // 0 linear, 1 logarithmic rising, 2 logarithmic falling.
    uint8_t Characteristic = 0;

    // The angle for value x under the range and characteristic (x clamped first).
    double ValueToAngle(double& x) const;
    void UpdateLabelTexts();

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SetBisteTransparent(bool on) override;
    Extended GetAspectRatio() const override;
    void SetHintergrundFarbe(TColor colour) override;

    // The faces of the eight types as the property page's type row shows them.
    static const PropImageList& TypePictures();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateNoBackground();
    // Height from width (or the other way round) for the type's aspect ratio.
    void KeepAspect(bool fromWidth);

    tmesswerk* movement_ = nullptr;
    double mWert_ = 0;
    double mLinks_ = 0;
    double mRechts_ = 100;
    QString mEinheit_ = QStringLiteral("mA");
    TFarbStil farbStil_ = TFarbStil::weiss;
};

// The component: one unnamed input shown by the meter's needle.
class TBTZeiger : public TBTValueDisplay {
public:
    TBTZeiger();
    const char* ClassName() const override { return "TBTZeiger"; }
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    void SimStart() override;
    QString GetDefaultCaption() const override;
};

void registerMeterClasses(ElementRegistry& registry);
