/*
 * Computes a selectable maths function, a polynomial and a constant in extended precision. TBTMath
 * keeps the function as an index, from which its pin counts, pin names, symbol and calculation all
 * follow, so these have to change together. The helpers return an optional: a result outside a
 * function's domain, or one that is not finite, is no value, and Calculate then leaves the output
 * as it was. The polynomial differs and writes kOverflow instead. TBTFest takes no inputs and sets
 * its output when a run starts.
 */
#include "components/analog/MathFunctions.h"

#include <QPainter>
#include <cmath>
#include <numbers>
#include <optional>

#include "components/common/Conventions.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Conversions.h"
#include "core/services/FloatText.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"

namespace {

using Result = std::optional<Extended>;

constexpr Extended kPiL = std::numbers::pi_v<long double>;

// A value only when it is a finite number; overflow and invalid operations give none.
Result Checked(Extended v) {
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// x^y: a whole exponent multiplied out by repeated squaring (x^0 = 1, the reciprocal for a
// negative exponent); otherwise 0^y = 0 and exp(y ln x), which has no value for a negative x.
Result Power(Extended x, Extended y) {
    // The bound lies just below 2^63, so the conversion to an integer stays in range. Larger whole
    // exponents take the logarithm path, where a negative x has no value.
    if (y == std::trunc(y) && std::fabs(y) < 9.2e18L) {
        const bool negative = y < 0;
        uint64_t n = uint64_t(std::fabs(y));
        Extended result = 1.0L, base = x;
        // Each set bit of n multiplies in the matching power of x. For 3^5, n is 101 in binary:
        // result becomes 3, base goes to 9 and then 81, and the last bit gives 3 * 81 = 243.
        while (n) {
            if (n & 1u) result *= base;
            n >>= 1;
            if (n) base *= base;
        }
        if (negative) {
            // The product is 0 for x = 0 or after an underflow, and has no reciprocal. A product
            // that overflowed to infinity gives 0 instead, which counts as a value.
            if (result == 0.0L) return std::nullopt;
            result = 1.0L / result;
        }
        return Checked(result);
    }
    if (x == 0.0L) return 0.0L;
    if (x < 0.0L) return std::nullopt;
    return Checked(std::exp(y * std::log(x)));
}

// The test on x keeps 0 and negative values from the logarithm; a base of 1 would divide by 0 and
// be dropped by Checked. Log(1000, 10) is 3 up to rounding.
Result Log(Extended x, Extended base) {
    if (x <= 0.0L) return std::nullopt;
    return Checked(std::log(x) / std::log(base));
}

Result Reciprocal(Extended x) {
    if (x == 0.0L) return std::nullopt;
    return Checked(1.0L / x);
}

// The angle of (x, y) from 0 up to but not including 2π.
Extended PolarAngle(Extended x, Extended y) {
    // A vertical direction is settled first, since y / x would divide by 0; the origin has no
    // direction and gets 0.
    if (x == 0.0L) return y > 0 ? kPiL / 2 : y < 0 ? 3 * kPiL / 2 : 0.0L;
    // The arc tangent knows only the right half plane, so the other quadrants are shifted: (1, -1)
    // gives -π/4 + 2π = 7π/4, and (-1, -1) gives π/4 + π = 5π/4.
    const Extended a = std::atan(y / x);
    if (x > 0.0L) return y < 0 ? a + 2 * kPiL : a;
    return a + kPiL;
}

// The one-output functions.
Result Single(int f, Extended x, Extended y) {
    switch (f) {
        case 0:
            return Checked(std::sin(x));
        case 1:
            return Checked(std::cos(x));
        case 2:
            return Checked(std::tan(x));
        case 3:
            // The cotangent is the reciprocal of the tangent, so it has no value where the tangent
            // is exactly 0, as at x = 0.
            return Reciprocal(std::tan(x));
        case TBTMath::kPi:
            return kPiL;
        case TBTMath::k2Pi:
            return 2 * kPiL;
        case TBTMath::kHalfPi:
            return kPiL / 2;
        case 7:
            return Checked(x * 57.295779513082320877L);
        case 8:
            return Checked(x * 0.017453292519943295769L);
        case 9:
            // The domain is tested before the call. A NaN input fails the comparison as well and
            // so gives no value.
            return std::fabs(x) <= 1 ? Result(std::asin(x)) : std::nullopt;
        case 10:
            return std::fabs(x) <= 1 ? Result(std::acos(x)) : std::nullopt;
        case 11:
            return std::atan(x);
        case 12:
            return Checked(std::sinh(x));
        case 13:
            return Checked(std::cosh(x));
        case 14:
            return std::tanh(x);
        case 15:
            return Checked(std::asinh(x));
        case 16:
            return x >= 1 ? Checked(std::acosh(x)) : std::nullopt;
        case 17:
            // The ends -1 and 1 are left out, because the function is infinite there.
            return std::fabs(x) < 1 ? Checked(std::atanh(x)) : std::nullopt;
        case 18:
            return x > 0 ? Checked(std::log(x)) : std::nullopt;
        case 19:
            return Log(x, 10.0L);
        case 20:
            return Log(x, 2.0L);
        case 21:
            return Checked(std::exp(x));
        case 22:
            return Power(10.0L, x);
        case 23:
            return Power(2.0L, x);
        case TBTMath::kPower:
            return Power(x, y);
        case TBTMath::kE:
            return std::exp(1.0L);
        case 26:
            return Reciprocal(x);
        case 27:
            return x >= 0 ? Result(std::sqrt(x)) : std::nullopt;
        // The y-th root is x^(1/y): x = 8 and y = 3 gives 2 up to rounding, and y = 0 gives no
        // value. A negative x works only when 1/y is whole, so -3 with y = 0.5 gives 9, but -8
        // with y = 3 gives nothing.
        case TBTMath::kRoot: {
            const Result exponent = Reciprocal(y);
            return exponent ? Power(x, *exponent) : std::nullopt;
        }
        case 29:
            return std::fabs(x);
        case 30:
            // Rounds down, so -2.5 gives -3, while the next case cuts towards 0 and gives -0.5.
            return std::floor(x);
        case 31:
            return x - std::trunc(x);
        case 35:
            return x > 0 ? 1.0L : x < 0 ? -1.0L : 0.0L;
        default:
            return std::nullopt;
    }
}

// SetFunktion, the stream check and Calculate all rely on these counts; a function that reads y
// has to be listed under 2, or y is taken as 0.
int InputsOf(int f) {
    switch (f) {
        case TBTMath::kPi:
        case TBTMath::k2Pi:
        case TBTMath::kHalfPi:
        case TBTMath::kE:
            return 0;
        case TBTMath::kPower:
        case TBTMath::kRoot:
        case TBTMath::kPolar:
        case TBTMath::kCartesian:
        case TBTMath::kCompare:
            return 2;
        default:
            return 1;
    }
}

int OutputsOf(int f) {
    return f == TBTMath::kPolar || f == TBTMath::kCartesian || f == TBTMath::kCompare ? 2 : 1;
}

// A name in Arial of height 30, centred horizontally, its top `above` units above the centre.
void DrawSymbolText(QPainter& canvas, const TIOBauteil& c, int above, const QString& text) {
    canvas.save();
    canvas.setFont(ArialOfCellHeight(30));
    canvas.setPen(MarkColour(c));
    const QRect& b = c.BodyRect;
    canvas.drawText(QRect(b.left(), BodyCentre(c).y() - above, b.width(), 30),
                    Qt::AlignHCenter | Qt::AlignTop, text);
    canvas.restore();
}

}  // namespace

// ---------------------------------------------------------------- TBTMath

QStringList TBTMath::FunctionNames() {
    // The position in this list is the function's index, which is also what the stream stores.
    // Reordering or inserting names would give saved components another function; the list and the
    // cases in Single have to agree.
    return {"sin",    "cos",    "tan",    "cotan", "pi",    "2*pi", "pi/2",    "deg",     "rad",
            "arcsin", "arccos", "arctan", "sinh",  "cosh",  "tanh", "arcsinh", "arccosh", "arctanh",
            "ln",     "lg10",   "lg2",    "exp",   "exp10", "exp2", "x^y",     "e",       "1/x",
            "rt2",    "rt",     "abs",    "int",   "frac",  "pol",  "cart",    "comp",    "signum"};
}

TBTMath::TBTMath() {
    // Sets the pin counts and pin names along with the index, so the component is consistent from
    // the start.
    SetFunktion(0);
    DesignatorPrefix = "MATH";
    HasProperties = true;
    HelpContext = 18495;
}

QString TBTMath::GetDefaultCaption() const {
    return QStringLiteral("Math");
}

QString TBTMath::GetHint() const {
    return TGrundBT::GetHint() + QStringLiteral("\r") + FunctionNames().value(Funktion);
}

// The index is not checked here; the callers pass one in range. Funktion is set first, because the
// naming methods below read it.
void TBTMath::SetFunktion(int index) {
    Funktion = index;
    SetInputCount(InputsOf(index));
    SetOutputCount(OutputsOf(index));
    // Counts that stay may still change their names ("x^y" to "cart").
    NameInputs();
    NameOutputs();
}

void TBTMath::NameInputs() {
    for (int i = 0; i < InputCount; ++i) {
        const bool cartesian = Funktion == kCartesian;
        Inputs[size_t(i)].SetName(i == 0 ? (cartesian ? QStringLiteral("r") : QStringLiteral("x"))
                                         : (cartesian ? QStringLiteral("w") : QStringLiteral("y")));
    }
}

void TBTMath::NameOutputs() {
    // One row each for polar, Cartesian and compare, reached by the distance from kPolar, so these
    // three indices have to stay consecutive and in this order. The columns are the output pins,
    // as Calculate writes them.
    static const char* const kTwo[][2] = {{"w", "r"}, {"y", "x"}, {"L", "H"}};
    for (int j = 0; j < OutputCount; ++j) {
        QString name;
        if (OutputsOf(Funktion) == 2)
            name = QString::fromLatin1(kTwo[Funktion - kPolar][j]);
        else if (j == 0)
            name = QStringLiteral("y");
        Outputs[size_t(j)].SetName(name);
    }
}

void TBTMath::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawSymbolText(canvas, *this, 30, FunctionNames().value(Funktion));
}

void TBTMath::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteInteger(Funktion);
}

void TBTMath::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    const int f = reader.ReadInteger();
    // Another index, or pins that do not fit it, would make the step read or drive pins the
    // component does not have.
    if (f < 0 || f >= kFunctions || InputCount != InputsOf(f) || OutputCount != OutputsOf(f))
        reader.Fail(QStringLiteral("maths function %1 with %2 inputs and %3 outputs")
                        .arg(f)
                        .arg(InputCount)
                        .arg(OutputCount));
    // The counts were compared above, so only the index and the names are set, without going
    // through SetFunktion.
    Funktion = f;
    NameInputs();
    NameOutputs();
}

int TBTMath::ShowProperties() {
    int choice = Funktion;
    PropertyPage page;
    PreparePage(page, *this, GetDefaultCaption());
    page.AddCombo(Translate(QStringLiteral("Funktion")), choice, FunctionNames(), 80);
    const int result = SharedPropertyDialog().ShowModal(page);
    // After Cancel the copy still holds the function the component has.
    if (choice >= 0 && choice < kFunctions) SetFunktion(choice);
    return result;
}

// A pin is read only when the function has it; a missing operand is 0. When a function gives no
// value, its output keeps the one from an earlier step.
void TBTMath::Calculate() {
    const int n = InputsOf(Funktion);
    const Extended x = n > 0 ? GetInputValue(0) : 0.0L;
    const Extended y = n > 1 ? GetInputValue(1) : 0.0L;
    switch (Funktion) {
        case kPolar: {
            // The inputs 3 and 4 give the radius 5 on output 1 and the angle, about 0.927, on
            // output 0. The squares can overflow for very large inputs; then neither output
            // changes.
            const Result r = x == 0 && y == 0 ? Result(0.0L) : Checked(std::sqrt(x * x + y * y));
            if (!r) return;
            SetOutputValue(1, *r);
            SetOutputValue(0, PolarAngle(x, y));
            return;
        }
        case kCartesian: {
            // Radius 2 at angle π/2 gives about 0 on output 1 and 2 on output 0. Both products are
            // checked one after the other, so output 1 may already be written when the second has
            // no value.
            const Result cx = Checked(x * std::cos(y));
            if (!cx) return;
            SetOutputValue(1, *cx);
            const Result cy = Checked(x * std::sin(y));
            if (!cy) return;
            SetOutputValue(0, *cy);
            return;
        }
        case kCompare:
            SetOutputValue(1, std::max(x, y));
            SetOutputValue(0, std::min(x, y));
            return;
        default:
            if (const Result v = Single(Funktion, x, y)) SetOutputValue(0, *v);
    }
}

// ---------------------------------------------------------------- TBTPolynom

TBTPolynom::TBTPolynom() {
    // One pin for X and two coefficients, which makes a polynomial of degree 1.
    SetInputCount(3);
    SetOutputCount(1);
    DesignatorPrefix = "Poly";
    HasProperties = true;
    HelpContext = 18496;
}

QString TBTPolynom::GetDefaultCaption() const {
    return tr3("Polynom", "Polynomial", "Polynomial");
}

void TBTPolynom::NameInputs() {
    Inputs[0].SetName(QStringLiteral("X"));
    // Pin i carries coefficient i - 1, the same offset that Calculate uses.
    for (int i = 1; i < InputCount; ++i) Inputs[size_t(i)].SetName(QStringLiteral("C%1").arg(i - 1));
}

void TBTPolynom::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("Y"));
}

void TBTPolynom::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawSymbolText(canvas, *this, 30, QStringLiteral("Poly"));
}

int TBTPolynom::ShowProperties() {
    // A degree of n needs n + 1 coefficients and X, hence the offset of 2 here and after the
    // dialog. Degree 0 leaves X and C0.
    int degree = InputCount - 2;
    PropertyPage page;
    PreparePage(page, *this, GetDefaultCaption());
    page.AddSpin(QStringLiteral("n-Polynom"), degree, 0, kMaxDegree, 80);
    const int result = SharedPropertyDialog().ShowModal(page);
    SetInputCount(degree + 2);
    return result;
}

// Adds the terms from the lowest power up, keeping the running power of x so that each term costs
// one more multiplication. With X = 2 and the coefficients 1, 3 and 5 the sum is 1 + 6 + 20 = 27.
void TBTPolynom::Calculate() {
    const Extended x = GetInputValue(0);
    Extended sum = 0.0L, power = 1.0L;
    for (int k = 0; k + 1 < InputCount; ++k) {
        if (k > 0) power *= x;
        sum += GetInputValue(k + 1) * power;
    }
    // An infinite power times a coefficient of 0 is NaN, so even a term that is switched off can
    // lead to kOverflow when x is very large.
    SetOutputValue(0, std::isfinite(sum) ? sum : kOverflow);
}

// ---------------------------------------------------------------- TBTFest

TBTFest::TBTFest() {
    SetInputCount(0);
    SetOutputCount(1);
    DesignatorPrefix = tr3("FW", "FV", "VF").toLatin1().constData();
    HasProperties = true;
    HelpContext = 18440;
}

QString TBTFest::GetDefaultCaption() const {
    return tr3("Festwert", "Fixed value", "Valeur fixe");
}

QString TBTFest::GetHint() const {
    return TGrundBT::GetHint() + QStringLiteral("\r= ") + FloatToText(Value);
}

void TBTFest::NameOutputs() {
    Outputs[0].SetName(QString());
}

void TBTFest::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawSymbolText(canvas, *this, 32, FloatToStrF(Value, 3, 0));
}

void TBTFest::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteRawExtended(Value);
}

// Mirrors SaveToStream: the base data first, then the value in the same raw format.
void TBTFest::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Value = reader.ReadRawExtended();
}

int TBTFest::ShowProperties() {
    // The dialog edits a text, and the number is taken back from it after the dialog closes,
    // whatever result it returns.
    NumberText value(Value);
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddEdit(Translate(QStringLiteral("Wert")), value.text, 0, 64);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    Value = value.Value();
    return result;
}

// Value is copied to the output here, so one changed during a run shows there only after the next
// call.
void TBTFest::SimStart() {
    SetOutputValue(0, Value);
}

void registerMathClasses(ClassRegistry& registry) {
    registry.Register<TBTMath>(QStringLiteral("TBTMath"));
    registry.Register<TBTPolynom>(QStringLiteral("TBTPolynom"));
    registry.Register<TBTFest>(QStringLiteral("TBTFest"));
}
