#include "components/analog/FormulaEvaluator.h"

#include <QByteArray>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/services/FloatText.h"

namespace {

const QString kError = QStringLiteral("#");

bool IsError(const QString& text) {
    return text.startsWith(u'#');
}

bool IsSum(QChar op) {
    return op == u'+' || op == u'-';
}

// The copy an operand is looked for in: for "+" and "-" the exponent signs must stay hidden,
// for the other operators they are shown, so that a sign after "E" belongs to its number.
QString OperandCopy(QChar op, const QString& formula) {
    QString copy = formula;
    if (IsSum(op))
        ExponentSchuetzen(copy);
    else
        ExponentFreigeben(copy);
    return copy;
}

template <class T>
T ReadNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end && *p == ' ') ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const start = p;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9') ++p, ++digits;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && *p >= '0' && *p <= '9') ++p, ++digits;
    }
    if (digits == 0) return T(0);
    bool negativeExponent = false;
    if (p < end && (*p == 'E' || *p == 'e')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
        if (q < end && *q >= '0' && *q <= '9') {
            while (q < end && *q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    T value = 0;
    if (std::from_chars(start, p, value, std::chars_format::general).ec == std::errc::result_out_of_range) {
        // Too large for the type, or too small: what a wider type makes of it, else infinity or 0.
        long double wide = 0;
        if (std::from_chars(start, p, wide, std::chars_format::general).ec == std::errc())
            value = T(wide);
        else
            value = negativeExponent ? T(0) : T(INFINITY);
    }
    return negative ? -value : value;
}

// A level's value written back: its number text with the exponent sign hidden.
QString Protected(const QString& text) {
    QString copy = text;
    ExponentSchuetzen(copy);
    return copy;
}

// The value of an operand text, evaluated on its own; none on an error. A value that is not a
// finite double (a number text beyond the range reads as infinite) is an error too: no rule of
// the levels has a value for it, and the power would halve an infinite exponent for ever.
std::optional<double> OperandValue(const QString& operand) {
    if (IsError(operand)) return std::nullopt;
    const QString r = FormelBerechnen(operand);
    if (IsError(r)) return std::nullopt;
    const double v = FormelZahl(r);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// Replaces the first `old` in p and normalises p; false when that changed nothing, because a
// replacement that found nothing would repeat for ever.
bool Rewrite(QString& p, const QString& old, const QString& replacement) {
    const QString before = p;
    ErstesErsetzen(p, old, replacement);
    FormelNormieren(p);
    return p != before;
}

// x^y: 0 for a base of 0 whatever the exponent; exp(y ln x) for a positive base; for a negative
// base only whole exponents, multiplied out.
std::optional<Extended> Power(double x, double y) {
    if (x == 0) return 0.0L;
    if (x > 0) return std::exp(Extended(y) * std::log(Extended(x)));
    if (y != std::trunc(y)) return std::nullopt;
    const double n = std::fabs(y);
    Extended product = 1.0L;
    // Factor by factor as far as that can matter; a huge exponent by squaring, which needs
    // no more steps than it has bits.
    if (n <= 65536) {
        for (int k = 0; k < int(n); ++k) product *= x;
    } else {
        Extended base = x;
        for (double m = n; m >= 1; m = std::floor(m / 2)) {
            if (std::fmod(m, 2) == 1) product *= base;
            base *= base;
        }
    }
    return y < 0 ? 1.0L / product : product;
}

// The value of a function at its argument; none where the function has no value.
std::optional<Extended> Function(int level, double a) {
    const Extended x = a;
    switch (level) {
        case 0:
            return std::sin(x);
        case 1:
            return std::cos(x);
        case 2:
            return std::fabs(x);
        case 3:
            if (a <= 0) return std::nullopt;
            return (1.0L / std::log(10.0L)) * std::log(x);
        case 4:
            if (a <= 0) return std::nullopt;
            return std::log(x);
        default:
            return std::trunc(x);
    }
}

// One operator level: while `op` occurs, its first occurrence with its operands becomes the
// value in brackets. False on an error.
bool OperatorLevel(QString& p, QChar op) {
    while (p.contains(op)) {
        const QString x = LinkerOperand(op, p);
        const QString y = RechterOperand(op, p);
        const std::optional<double> ox = OperandValue(x), oy = OperandValue(y);
        if (!ox || !oy) return false;
        const double a = *ox, b = *oy;
        QString v;
        if (op == u'^') {
            if (a == 0) {
                v = QStringLiteral("0");
            } else {
                const std::optional<Extended> power = Power(a, b);
                if (!power) return false;
                v = FormelZahlText(*power);
            }
        } else if (op == u'/') {
            if (b == 0) return false;
            v = FormelZahlText(Extended(a) / Extended(b));
        } else {
            v = FormelZahlText(Extended(a) * Extended(b));
        }
        if (IsError(v)) return false;
        if (!Rewrite(p, Protected(x) + op + Protected(y), QLatin1Char('(') + Protected(v) + QLatin1Char(')')))
            return false;
    }
    return true;
}

// The difference or sum level: the value replaces its operands without brackets. For "-" a
// leading sign is kept as "M" while the level works, so that it is not taken for the operator.
bool SignLevel(QString& p, QChar op) {
    const bool minus = op == u'-';
    const auto mark = [&] {
        if (minus && p.startsWith(u'-')) p[0] = u'M';
    };
    const auto unmark = [&] {
        if (minus && p.startsWith(u'M')) p[0] = u'-';
    };
    mark();
    if (!minus && p.startsWith(u'+')) p.remove(0, 1);
    while (p.contains(op)) {
        QString x = LinkerOperand(op, p);
        // Only the difference level marks a leading sign; in the sum level an "M" is a letter.
        if (minus && x.startsWith(u'M')) x[0] = u'-';
        const QString y = RechterOperand(op, p);
        const std::optional<double> ox = OperandValue(x), oy = OperandValue(y);
        if (!ox || !oy) return false;
        const Extended a = *ox, b = *oy;
        const QString v = FormelZahlText(minus ? a - b : a + b);
        if (IsError(v)) return false;
        unmark();
        if (!Rewrite(p, Protected(x) + op + Protected(y), Protected(v))) return false;
        mark();
    }
    unmark();
    return true;
}

}  // namespace

void ErstesErsetzen(QString& text, const QString& old, const QString& replacement) {
    const qsizetype at = text.indexOf(old);
    if (at >= 0) text.replace(at, old.size(), replacement);
}

namespace {

// Replaces the first occurrence again and again until none is left. Text before a
// replacement is unchanged, so the next occurrence cannot begin much before it.
void ReplaceRepeatedly(QString& text, const QString& old, const QString& replacement) {
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(old, from)) >= 0;) {
        text.replace(at, old.size(), replacement);
        from = std::max<qsizetype>(0, at - old.size() + 1);
    }
}

}  // namespace

void FormelNormieren(QString& text) {
    text.remove(u' ');
    ReplaceRepeatedly(text, QStringLiteral("++"), QStringLiteral("+"));
    ReplaceRepeatedly(text, QStringLiteral("+-"), QStringLiteral("-"));
    ReplaceRepeatedly(text, QStringLiteral("-+"), QStringLiteral("-"));
    ReplaceRepeatedly(text, QStringLiteral("--"), QStringLiteral("+"));
}

void ExponentSchuetzen(QString& text) {
    ReplaceRepeatedly(text, QStringLiteral("E+"), QStringLiteral("EP"));
    ReplaceRepeatedly(text, QStringLiteral("E-"), QStringLiteral("EM"));
}

void ExponentFreigeben(QString& text) {
    ReplaceRepeatedly(text, QStringLiteral("EP"), QStringLiteral("E+"));
    ReplaceRepeatedly(text, QStringLiteral("EM"), QStringLiteral("E-"));
}

QString KlammerInhalt(const QString& token, const QString& formula) {
    QString copy = formula;
    ExponentFreigeben(copy);
    const qsizetype at = copy.indexOf(token);
    if (at < 0) return kError;
    const qsizetype start = at + token.size();
    int depth = 1;
    for (qsizetype i = start; i < copy.size(); ++i) {
        if (copy[i] == u'(') ++depth;
        if (copy[i] == u')' && --depth == 0) return copy.mid(start, i - start);
    }
    return kError;
}

QString LinkerOperand(QChar op, const QString& formula) {
    QString copy = OperandCopy(op, formula);
    FormelNormieren(copy);
    const qsizetype at = copy.indexOf(op);
    if (at < 0) return kError;
    const QString left = copy.left(at);
    int depth = 0;
    for (qsizetype i = left.size() - 1; i >= 0; --i) {
        const QChar c = left[i];
        if (c == u')') {
            ++depth;
        } else if (c == u'(') {
            if (--depth < 0) return left.mid(i + 1);
        } else if (depth == 0 && (c == u'*' || c == u'/')) {
            return left.mid(i + 1);
        } else if (depth == 0 && IsSum(c)) {
            // A leading sign belongs to the operand of a sum, and stays outside a product.
            if (i == 0) return IsSum(op) ? left : left.mid(1);
            if (left[i - 1] == u'E') continue;
            return left.mid(i + 1);
        }
    }
    return depth != 0 ? kError : left;
}

QString RechterOperand(QChar op, const QString& formula) {
    const QString copy = OperandCopy(op, formula);
    const qsizetype at = copy.indexOf(op);
    if (at < 0) return kError;
    const QString right = copy.mid(at + 1);
    int depth = 0;
    for (qsizetype i = 0; i < right.size(); ++i) {
        const QChar c = right[i];
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0) return right.left(i);
        } else if (depth == 0 && (c == u'*' || c == u'/')) {
            return right.left(i);
        } else if (depth == 0 && IsSum(c) && i > 0 && right[i - 1] != u'E') {
            return right.left(i);
        }
    }
    return depth != 0 ? kError : right;
}

namespace {

// Every bracket, function argument and operand is evaluated by a call of its own, so nesting
// costs stack and, level by level, time. No formula a user writes comes near this depth; one in
// a damaged or hostile project that goes beyond it is an error instead of a crash or a hang.
constexpr int kMaxNesting = 100;
// A bracket level takes a call for the bracket and one for the operand it stands in; chains of
// powers ("2^2^2...") nest calls without brackets.
constexpr int kMaxCalls = 4 * kMaxNesting;
thread_local int nesting = 0;

class NestingLevel {
public:
    NestingLevel() { ++nesting; }
    ~NestingLevel() { --nesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool TooDeep() const { return nesting > kMaxCalls; }
};

// The deepest bracket nesting of the text; unbalanced brackets count as they open.
int BracketDepth(const QString& text) {
    int depth = 0, deepest = 0;
    for (const QChar c : text) {
        if (c == u'(') deepest = std::max(deepest, ++depth);
        if (c == u')') depth = std::max(0, depth - 1);
    }
    return deepest;
}

}  // namespace

QString FormelBerechnen(const QString& formula) {
    // An error marker in the text, where a value could not be written, is an error.
    if (formula.contains(u'#')) return kError;
    const NestingLevel depthGuard;
    // The outermost call sees the whole nesting at once: a formula too deep fails before any
    // of its levels is worked through.
    if (depthGuard.TooDeep() || (nesting == 1 && BracketDepth(formula) > kMaxNesting)) return kError;
    QString p = formula;
    ExponentSchuetzen(p);

    static const char* const kFunctions[] = {"SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("};
    for (int level = 0; level < 6; ++level) {
        const QString token = QString::fromLatin1(kFunctions[level]);
        while (p.contains(token)) {
            const QString a = KlammerInhalt(token, p);
            const std::optional<double> argument = OperandValue(a);
            if (!argument) return kError;
            const std::optional<Extended> value = Function(level, *argument);
            if (!value) return kError;
            const QString v = FormelZahlText(*value);
            if (IsError(v)) return kError;
            if (!Rewrite(p, token + Protected(a) + QLatin1Char(')'),
                         QLatin1Char('(') + Protected(v) + QLatin1Char(')')))
                return kError;
        }
    }

    for (const QChar op : {u'^', u'/', u'*'})
        if (!OperatorLevel(p, op)) return kError;

    while (p.contains(u'(')) {
        const QString a = KlammerInhalt(QStringLiteral("("), p);
        const std::optional<double> value = OperandValue(a);
        if (!value) return kError;
        const QString v = FormelZahlText(*value);
        if (IsError(v)) return kError;
        if (!Rewrite(p, QLatin1Char('(') + Protected(a) + QLatin1Char(')'), Protected(v))) return kError;
    }

    if (!SignLevel(p, u'-') || !SignLevel(p, u'+')) return kError;

    ExponentFreigeben(p);
    return FormelZahlText(FormelZahl(p));
}

QString FormelZahlText(Extended value) {
    if (!std::isfinite(value) || std::fabs(value) > Extended(DBL_MAX)) return kError;
    // "-0" would read as a negative number text.
    return FloatToFileText(value == 0 ? 0.0L : value);
}

double FormelZahl(const QString& text) {
    return ReadNumber<double>(text);
}

Extended FormelZahlExtended(const QString& text) {
    return ReadNumber<Extended>(text);
}
