/*
 * Computes the sum, difference, product or quotient of 2 to 16 inputs. The shared base sets up
 * pins, names, the input count page, the drawn sign and the zero output at simulation start; each
 * derived class supplies its constructor arguments, caption and Calculate. No result is carried
 * from one step to the next, so each step depends on the present inputs alone.
 */
#include "components/analog/Arithmetic.h"

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"

// ---------------------------------------------------------------- TBTArithmetic

TBTArithmetic::TBTArithmetic(const char* prefix, int help, const char* sign) : sign_(sign) {
    // Only the pointer to the sign text is kept, so it must outlive the component; the four
    // classes pass string literals.
    SetInputCount(kMinInputs);
    SetOutputCount(1);
    DesignatorPrefix = prefix;
    HasProperties = true;
    HelpContext = help;
}

void TBTArithmetic::NameInputs() {
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QStringLiteral("E%1").arg(i));
}

void TBTArithmetic::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

int TBTArithmetic::ShowProperties() {
    return ShowInputCountPage(*this, kMinInputs, kMaxInputs);
}

void TBTArithmetic::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 20, c.y() - 50, 80, QString::fromLatin1(sign_));
}

void TBTArithmetic::SimStart() {
    SetOutputValue(0, 0.0L);
}

// ---------------------------------------------------------------- the four

TBTAdd::TBTAdd() : TBTArithmetic("ADD", 18465, "+") {}

QString TBTAdd::GetDefaultCaption() const {
    return tr3("Addierer", "Addition", "Addition");
}

void TBTAdd::Calculate() {
    Extended sum = 0.0L;
    for (int i = 0; i < InputCount; ++i) sum += GetInputValue(i);
    SetOutputValue(0, sum);
}

TBTSub::TBTSub() : TBTArithmetic("SUB", 18470, "-") {}

QString TBTSub::GetDefaultCaption() const {
    return tr3("Subtrahierer", "Subtraction", "Soustraction");
}

void TBTSub::Calculate() {
    Extended r = GetInputValue(0);
    // Input 0 is the starting value and the rest are taken from it: 10, 3 and 2 give 5.
    for (int i = 1; i < InputCount; ++i) r -= GetInputValue(i);
    SetOutputValue(0, r);
}

TBTMul::TBTMul() : TBTArithmetic("MUL", 18475, "*") {}

QString TBTMul::GetDefaultCaption() const {
    return tr3("Multiplizierer", "Multiplication", "Multiplication");
}

void TBTMul::Calculate() {
    Extended r = GetInputValue(0);
    for (int i = 1; i < InputCount; ++i) r *= GetInputValue(i);
    SetOutputValue(0, r);
}

TBTDiv::TBTDiv() : TBTArithmetic("DIV", 18480, "/") {}

QString TBTDiv::GetDefaultCaption() const {
    return tr3("Dividierer", "Division", "Division");
}

void TBTDiv::Calculate() {
    Extended r = GetInputValue(0);
    for (int i = 1; i < InputCount; ++i) {
        const Extended divisor = GetInputValue(i);
        // Compares exactly, so a tiny divisor still divides normally, while negative zero also
        // counts as 0. Inputs 12, 3, 2 give 2; inputs 12, 0, 2 give 1e12, because the break keeps
        // the later 2 from halving the substitute value.
        if (divisor == 0.0L) {
            r = kDivisionByZero;
            break;
        }
        r /= divisor;
    }
    SetOutputValue(0, r);
}

void registerArithmeticClasses(ClassRegistry& registry) {
    registry.Register<TBTAdd>(QStringLiteral("TBTAdd"));
    registry.Register<TBTSub>(QStringLiteral("TBTSub"));
    registry.Register<TBTMul>(QStringLiteral("TBTMul"));
    registry.Register<TBTDiv>(QStringLiteral("TBTDiv"));
}
