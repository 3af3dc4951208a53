#include "components/analog/FormulaEvaluator.h"

#include <QByteArray>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "core/services/FloatText.h"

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

// The value of a number written out in full: a sign or none, digits with an optional "." and
// digits, and an optional exponent ("E", its sign shown, hidden or left out, and digits), with
// no more than 15 significant digits; none for any other text.
std::optional<double> LiteralValue(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digit = [&](qsizetype j) { return j < n && text[j] >= u'0' && text[j] <= u'9'; };
    if (i < n && IsSum(text[i])) ++i;
    int significant = 0, digits = 0;
    const auto mantissa = [&] {
        for (; digit(i); ++i, ++digits)
            if (significant > 0 || text[i] != u'0') ++significant;
    };
    mantissa();
    if (i < n && text[i] == u'.') {
        ++i;
        mantissa();
    }
    if (digits == 0 || significant > 15) return std::nullopt;
    QString shown = text;
    if (i < n && text[i] == u'E') {
        ++i;
        if (i < n && (text[i] == u'P' || text[i] == u'M')) shown[i] = text[i] == u'P' ? u'+' : u'-';
        if (i < n && (IsSum(shown[i]))) ++i;
        if (!digit(i)) return std::nullopt;
        while (digit(i)) ++i;
    }
    if (i != n) return std::nullopt;
    return FormelZahl(shown);
}

// The value of an operand text, evaluated on its own; none on an error. A value that is not a
// finite double (a number text beyond the range reads as infinite) is an error too: no rule of
// the levels has a value for it, and the power would halve an infinite exponent for ever.
std::optional<double> OperandValue(const QString& operand) {
    if (IsError(operand)) return std::nullopt;
    // A number of at most 15 significant digits, such as every value the levels write back, is
    // its own value: its evaluation would write the number's text with 15 digits and read that
    // again, and a normal double lies nearer to its 15-digit decimal than half a step of the 15th
    // digit, so the text written is that decimal. What lies outside the normal range, and an
    // operand beyond the nesting bound, takes the evaluation.
    // A value the levels wrote back in brackets evaluates the same way, one call deeper.
    const bool bracketed = operand.size() > 2 && operand.startsWith(u'(') && operand.endsWith(u')');
    if (nesting + (bracketed ? 1 : 0) < kMaxCalls) {
        if (const std::optional<double> v =
                LiteralValue(bracketed ? operand.mid(1, operand.size() - 2) : operand)) {
            if (*v == 0) return 0.0;
            if (std::isfinite(*v) && std::fabs(*v) >= DBL_MIN) return *v;
        }
    }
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

// The value text of one operator at its operands, as it is written back; none on an error.
std::optional<QString> OperatorValue(QChar op, double a, double b) {
    QString v;
    if (op == u'^') {
        if (a == 0) return QStringLiteral("0");
        const std::optional<Extended> power = Power(a, b);
        if (!power) return std::nullopt;
        v = FormelZahlText(*power);
    } else if (op == u'/') {
        if (b == 0) return std::nullopt;
        v = FormelZahlText(Extended(a) / Extended(b));
    } else {
        v = FormelZahlText(Extended(a) * Extended(b));
    }
    if (IsError(v)) return std::nullopt;
    return v;
}

// The value text of a function at its argument; none on an error.
std::optional<QString> FunctionValue(int level, double a) {
    const std::optional<Extended> value = Function(level, a);
    if (!value) return std::nullopt;
    const QString v = FormelZahlText(*value);
    if (IsError(v)) return std::nullopt;
    return v;
}

const char* const kFunctions[] = {"SIN(", "COS(", "ABS(", "LOG(", "LN(", "INT("};

// What one replacement of a level did: the level has no more work, it goes on, or the formula
// is an error.
enum class Step { Done, Again, Error, WholeText };

// One replacement of each level, on the whole text: the rules as they read. Each searches, copies
// and normalises the whole text, so the evaluator takes them only where the text holds what the
// quick replacements below cannot follow (see `Normalised` and `PlainExponents`).
Step FunctionStepOnWholeText(QString& p, int level) {
    const QString token = QString::fromLatin1(kFunctions[level]);
    if (!p.contains(token)) return Step::Done;
    const QString a = KlammerInhalt(token, p);
    const std::optional<double> argument = OperandValue(a);
    if (!argument) return Step::Error;
    const std::optional<QString> v = FunctionValue(level, *argument);
    if (!v) return Step::Error;
    if (!Rewrite(p, token + Protected(a) + QLatin1Char(')'), QLatin1Char('(') + Protected(*v) + QLatin1Char(')')))
        return Step::Error;
    return Step::Again;
}

Step OperatorStepOnWholeText(QString& p, QChar op) {
    if (!p.contains(op)) return Step::Done;
    const QString x = LinkerOperand(op, p);
    const QString y = RechterOperand(op, p);
    const std::optional<double> ox = OperandValue(x), oy = OperandValue(y);
    if (!ox || !oy) return Step::Error;
    const std::optional<QString> v = OperatorValue(op, *ox, *oy);
    if (!v) return Step::Error;
    if (!Rewrite(p, Protected(x) + op + Protected(y), QLatin1Char('(') + Protected(*v) + QLatin1Char(')')))
        return Step::Error;
    return Step::Again;
}

Step BracketStepOnWholeText(QString& p) {
    if (!p.contains(u'(')) return Step::Done;
    const QString a = KlammerInhalt(QStringLiteral("("), p);
    const std::optional<double> value = OperandValue(a);
    if (!value) return Step::Error;
    const QString v = FormelZahlText(*value);
    if (IsError(v)) return Step::Error;
    if (!Rewrite(p, QLatin1Char('(') + Protected(a) + QLatin1Char(')'), Protected(v))) return Step::Error;
    return Step::Again;
}

// The difference or sum level: the value replaces its operands without brackets. For "-" a
// leading sign is kept as "M" while the level works, so that it is not taken for the operator;
// the text comes marked and leaves marked.
Step SignStepOnWholeText(QString& p, QChar op) {
    const bool minus = op == u'-';
    if (!p.contains(op)) return Step::Done;
    QString x = LinkerOperand(op, p);
    // Only the difference level marks a leading sign; in the sum level an "M" is a letter.
    if (minus && x.startsWith(u'M')) x[0] = u'-';
    const QString y = RechterOperand(op, p);
    const std::optional<double> ox = OperandValue(x), oy = OperandValue(y);
    if (!ox || !oy) return Step::Error;
    const Extended a = *ox, b = *oy;
    const QString v = FormelZahlText(minus ? a - b : a + b);
    if (IsError(v)) return Step::Error;
    if (minus && p.startsWith(u'M')) p[0] = u'-';
    if (!Rewrite(p, Protected(x) + op + Protected(y), Protected(v))) return Step::Error;
    if (minus && p.startsWith(u'-')) p[0] = u'M';
    return Step::Again;
}

// The formula being rewritten, held with a gap at the place of the last replacement. Each level
// works from the left to the right, so moving the gap to the next replacement costs what lies
// between them, and a replacement does not move the rest of the text.
class GapText {
public:
    explicit GapText(const QString& text) : b_(size_t(text.size() + kSpare)), gl_(0), gr_(kSpare) {
        std::copy(text.begin(), text.end(), b_.begin() + kSpare);
    }

    qsizetype Size() const { return gl_ + (qsizetype(b_.size()) - gr_); }
    QChar At(qsizetype i) const { return i < gl_ ? b_[size_t(i)] : b_[size_t(gr_ + (i - gl_))]; }
    void Set(qsizetype i, QChar c) { (i < gl_ ? b_[size_t(i)] : b_[size_t(gr_ + (i - gl_))]) = c; }

    QString Mid(qsizetype s, qsizetype e) const {
        QString t;
        t.reserve(e - s);
        for (qsizetype i = s; i < e; ++i) t += At(i);
        return t;
    }
    QString Text() const { return Mid(0, Size()); }

    // The first `c` at or after `from`; -1 when there is none.
    qsizetype Find(QChar c, qsizetype from) const {
        for (qsizetype i = from, n = Size(); i < n; ++i)
            if (At(i) == c) return i;
        return -1;
    }
    qsizetype Find(const QString& token, qsizetype from) const {
        for (qsizetype i = from, n = Size() - token.size(); i <= n; ++i) {
            qsizetype j = 0;
            while (j < token.size() && At(i + j) == token[j]) ++j;
            if (j == token.size()) return i;
        }
        return -1;
    }

    // [s, e) becomes r.
    void Replace(qsizetype s, qsizetype e, const QString& r) {
        MoveGap(e);
        gl_ = s;
        if (gr_ - gl_ < r.size()) Widen(r.size());
        std::copy(r.begin(), r.end(), b_.begin() + gl_);
        gl_ += r.size();
    }

private:
    static constexpr qsizetype kSpare = 64;

    void MoveGap(qsizetype to) {
        if (to < gl_) {
            std::copy_backward(b_.begin() + to, b_.begin() + gl_, b_.begin() + gr_);
            gr_ -= gl_ - to;
        } else if (to > gl_) {
            std::copy(b_.begin() + gr_, b_.begin() + gr_ + (to - gl_), b_.begin() + gl_);
            gr_ += to - gl_;
        }
        gl_ = to;
    }

    // A gap of at least `need`, and as large as the text, so that widening is rare.
    void Widen(qsizetype need) {
        const qsizetype right = qsizetype(b_.size()) - gr_;
        const qsizetype gap = need + std::max(Size(), kSpare);
        std::vector<QChar> wider(size_t(gl_ + gap + right));
        std::copy(b_.begin(), b_.begin() + gl_, wider.begin());
        std::copy(b_.begin() + gr_, b_.end(), wider.begin() + gl_ + gap);
        b_.swap(wider);
        gr_ = gl_ + gap;
    }

    std::vector<QChar> b_;
    qsizetype gl_, gr_;  // the gap is [gl_, gr_)
};

// What the quick replacements below rely on, in two parts.
//
// Throughout the text: no blank and no two signs side by side. Normalising the whole text after
// a replacement then only joins the value's sign with the sign before it. While the difference
// level works, a leading "M" stands for "-". A text that holds either is rewritten whole until
// normalising has removed them, which takes a step or two.
bool Unnormalised(const GapText& g, qsizetype i, bool leadingM) {
    const auto sign = [&](qsizetype j) { return IsSum(g.At(j)) || (leadingM && j == 0 && g.At(0) == u'M'); };
    return g.At(i) == u' ' || (i >= 1 && sign(i) && sign(i - 1));
}

bool Normalised(const GapText& g, qsizetype from, qsizetype to, bool leadingM) {
    for (qsizetype i = std::max<qsizetype>(0, from), n = std::min(to, g.Size()); i < n; ++i)
        if (Unnormalised(g, i, leadingM)) return false;
    return true;
}

// No sign after an "E" and none after a hidden exponent sign "EP" or "EM" in [from, to). Showing
// the exponent signs of "EP-" sets two signs side by side, which the left operand's finder
// normalises away, and it hides a sign after an "E" where a bracket's negative value was written
// after one; where they stand elsewhere, the operand finders find what the quick replacements
// find, and a piece that holds a sign after an "E" does not read back as the text it stands in.
bool PlainExponents(const GapText& g, qsizetype from, qsizetype to) {
    for (qsizetype i = std::max<qsizetype>(1, from), n = std::min(to, g.Size()); i < n; ++i) {
        if (!IsSum(g.At(i))) continue;
        if (g.At(i - 1) == u'E') return false;
        if (i >= 2 && g.At(i - 2) == u'E' && (g.At(i - 1) == u'P' || g.At(i - 1) == u'M')) return false;
    }
    return true;
}

// The text of [s, e) with its exponent signs shown, as an operand finder's copy holds it.
QString Shown(const GapText& g, qsizetype s, qsizetype e) {
    QString t = g.Mid(s, e);
    for (qsizetype i = std::max<qsizetype>(s, 1); i < e; ++i) {
        if (g.At(i - 1) != u'E') continue;
        if (g.At(i) == u'P') t[i - s] = u'+';
        if (g.At(i) == u'M') t[i - s] = u'-';
    }
    return t;
}

QString WithoutBlanks(QString text) {
    text.remove(u' ');
    return text;
}

// Where the left operand of the operator at k begins; none when its brackets do not balance.
std::optional<qsizetype> LeftStart(const GapText& g, qsizetype k, bool signOperator) {
    int depth = 0;
    for (qsizetype i = k - 1; i >= 0; --i) {
        const QChar c = g.At(i);
        if (c == u')') {
            ++depth;
        } else if (c == u'(') {
            if (--depth < 0) return i + 1;
        } else if (depth == 0 && (c == u'*' || c == u'/')) {
            return i + 1;
        } else if (depth == 0 && IsSum(c)) {
            if (i == 0) return signOperator ? 0 : 1;
            if (g.At(i - 1) == u'E') continue;
            return i + 1;
        }
    }
    if (depth != 0) return std::nullopt;
    return 0;
}

// Where the right operand of the operator at k ends; none when its brackets do not balance.
std::optional<qsizetype> RightEnd(const GapText& g, qsizetype k) {
    int depth = 0;
    for (qsizetype i = k + 1, n = g.Size(); i < n; ++i) {
        const QChar c = g.At(i);
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0) return i;
        } else if (depth == 0 && (c == u'*' || c == u'/')) {
            return i;
        } else if (depth == 0 && IsSum(c) && i > k + 1 && g.At(i - 1) != u'E') {
            return i;
        }
    }
    if (depth != 0) return std::nullopt;
    return g.Size();
}

// The ")" that closes the bracket opened before `start`; none when the text ends first.
std::optional<qsizetype> Closing(const GapText& g, qsizetype start) {
    int depth = 1;
    for (qsizetype i = start, n = g.Size(); i < n; ++i) {
        if (g.At(i) == u'(') ++depth;
        if (g.At(i) == u')' && --depth == 0) return i;
    }
    return std::nullopt;
}

// The formula while a level works on it. `from` is where the level's next piece can begin at the
// earliest: the text before it holds none. `normalised` says that no blank and no two signs
// side by side are left (`Normalised`).
struct Work {
    GapText g;
    qsizetype from = 0;
    bool normalised = false;
    bool leadingM = false;
};

// After a quick replacement at [s, s + length): normalising the whole text would join a sign
// before the piece with the value's sign, and nothing else.
void JoinSigns(Work& w, qsizetype s) {
    if (s < 1 || s >= w.g.Size() || !IsSum(w.g.At(s - 1)) || !IsSum(w.g.At(s))) return;
    const bool same = w.g.At(s - 1) == w.g.At(s);
    w.g.Replace(s - 1, s + 1, same ? QStringLiteral("+") : QStringLiteral("-"));
}

void Replaced(Work& w, qsizetype s, qsizetype e, const QString& r) {
    w.g.Replace(s, e, r);
    JoinSigns(w, s);
    if (!Normalised(w.g, s - 3, s + r.size() + 3, w.leadingM)) w.normalised = false;
}

// The replacements below give what the rewriting of the whole text gives, looking only at the
// piece and its neighbours: in a normalised text the first occurrence of the piece is where its
// operator or name was found, and normalising after it joins two signs at most. Where the piece
// holds an exponent sign the operand finders would read otherwise, or does not read back as the
// text it stands in, the whole-text step decides.
Step QuickFunctionStep(Work& w, int level) {
    const QString token = QString::fromLatin1(kFunctions[level]);
    const qsizetype k = w.g.Find(token, w.from);
    if (k < 0) return Step::Done;
    const std::optional<qsizetype> close = Closing(w.g, k + token.size());
    if (!close) return Step::Error;
    const QString a = Shown(w.g, k + token.size(), *close);
    if (token + Protected(a) + QLatin1Char(')') != w.g.Mid(k, *close + 1)) return Step::WholeText;
    const std::optional<double> argument = OperandValue(a);
    if (!argument) return Step::Error;
    const std::optional<QString> v = FunctionValue(level, *argument);
    if (!v) return Step::Error;
    Replaced(w, k, *close + 1, QLatin1Char('(') + WithoutBlanks(Protected(*v)) + QLatin1Char(')'));
    // A name right before the value's bracket may now spell the function again.
    w.from = std::max<qsizetype>(0, k - token.size() + 1);
    return Step::Again;
}

Step QuickOperatorStep(Work& w, QChar op) {
    const qsizetype k = w.g.Find(op, w.from);
    if (k < 0) return Step::Done;
    const std::optional<qsizetype> s = LeftStart(w.g, k, false), e = RightEnd(w.g, k);
    if (!s || !e) return Step::Error;
    // The left operand's finder normalises its copy with the exponent signs shown.
    if (!PlainExponents(w.g, *s - 1, k)) return Step::WholeText;
    const QString x = Shown(w.g, *s, k), y = Shown(w.g, k + 1, *e);
    if (Protected(x) + op + Protected(y) != w.g.Mid(*s, *e)) return Step::WholeText;
    const std::optional<double> ox = OperandValue(x), oy = OperandValue(y);
    if (!ox || !oy) return Step::Error;
    const std::optional<QString> v = OperatorValue(op, *ox, *oy);
    if (!v) return Step::Error;
    Replaced(w, *s, *e, QLatin1Char('(') + WithoutBlanks(Protected(*v)) + QLatin1Char(')'));
    w.from = *s;
    return Step::Again;
}

Step QuickBracketStep(Work& w) {
    const qsizetype k = w.g.Find(u'(', w.from);
    if (k < 0) return Step::Done;
    const std::optional<qsizetype> close = Closing(w.g, k + 1);
    if (!close) return Step::Error;
    const QString a = Shown(w.g, k + 1, *close);
    if (QLatin1Char('(') + Protected(a) + QLatin1Char(')') != w.g.Mid(k, *close + 1)) return Step::WholeText;
    const std::optional<double> value = OperandValue(a);
    if (!value) return Step::Error;
    const QString v = FormelZahlText(*value);
    if (IsError(v)) return Step::Error;
    Replaced(w, k, *close + 1, WithoutBlanks(Protected(v)));
    w.from = std::max<qsizetype>(0, k - 1);
    return Step::Again;
}

Step QuickSignStep(Work& w, QChar op) {
    const bool minus = op == u'-';
    const qsizetype k = w.g.Find(op, w.from);
    if (k < 0) return Step::Done;
    const std::optional<qsizetype> s = LeftStart(w.g, k, true), e = RightEnd(w.g, k);
    if (!s || !e) return Step::Error;
    // A sign after an "E" is hidden in the operand finders' copy: the first operator is another.
    if (k > 0 && w.g.At(k - 1) == u'E') return Step::WholeText;
    QString x = w.g.Mid(*s, k);
    const QString y = w.g.Mid(k + 1, *e);
    // The text the piece is looked for in has its leading mark read as "-" again.
    QString piece = w.g.Mid(*s, *e);
    if (minus && x.startsWith(u'M')) {
        // An "M" that begins an operand inside the text is turned into a sign the text does
        // not hold: only the whole-text search knows where that piece is.
        if (*s != 0) return Step::WholeText;
        x[0] = piece[0] = u'-';
    }
    if (Protected(x) + op + Protected(y) != piece) return Step::WholeText;
    const std::optional<double> ox = OperandValue(x), oy = OperandValue(y);
    if (!ox || !oy) return Step::Error;
    const Extended a = *ox, b = *oy;
    const QString v = FormelZahlText(minus ? a - b : a + b);
    if (IsError(v)) return Step::Error;
    Replaced(w, *s, *e, WithoutBlanks(Protected(v)));
    if (minus && w.g.Size() > 0 && w.g.At(0) == u'-') w.g.Set(0, u'M');
    // A value's sign joined with the sign before it may be the next difference.
    w.from = std::max<qsizetype>(0, *s - 1);
    return Step::Again;
}

// A text in which no level finds work: digits, points, "E" with a hidden exponent sign, and a
// sign only in front. An "M" in front is not one: the difference level turns it into "-".
bool IsPlainNumber(const QString& p) {
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'E' || c == u'P') continue;
        if (c == u'M' && i > 0) continue;
        if (IsSum(c) && i == 0) continue;
        return false;
    }
    return true;
}

// Works one level through: quick replacements while the text is normalised, whole-text steps where
// it is not (after which the text is looked at again). False on an error.
template <class Quick, class Whole>
bool Level(Work& w, Quick quick, Whole whole) {
    w.from = 0;
    for (;;) {
        Step step = w.normalised ? quick(w) : Step::WholeText;
        if (step == Step::WholeText) {
            QString p = w.g.Text();
            step = whole(p);
            w.g = GapText(p);
            w.from = 0;
            w.normalised = Normalised(w.g, 0, w.g.Size(), w.leadingM);
        }
        if (step == Step::Done) return true;
        if (step == Step::Error) return false;
    }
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

namespace {

// Replacing a two-character pattern that begins with "E" by one that keeps the "E" neither makes
// nor breaks another occurrence, so replacing the first one again and again changes every
// character after an "E" that the pattern names, in one pass.
void AfterE(QString& text, QChar plus, QChar minus, QChar newPlus, QChar newMinus) {
    const QString& seen = text;
    for (qsizetype i = 1; i < seen.size(); ++i) {
        if (seen[i - 1] != u'E') continue;
        if (seen[i] == plus) text[i] = newPlus;
        else if (seen[i] == minus) text[i] = newMinus;
    }
}

}  // namespace

void ExponentSchuetzen(QString& text) {
    AfterE(text, u'+', u'-', u'P', u'M');
}

void ExponentFreigeben(QString& text) {
    AfterE(text, u'P', u'M', u'+', u'-');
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
    // Most operands are a number: no level has work in it, and what is left is its value.
    if (IsPlainNumber(p)) {
        ExponentFreigeben(p);
        return FormelZahlText(FormelZahl(p));
    }
    Work w{GapText(p)};
    w.normalised = Normalised(w.g, 0, w.g.Size(), false);

    for (int level = 0; level < 6; ++level)
        if (!Level(
                w, [&](Work& v) { return QuickFunctionStep(v, level); },
                [&](QString& t) { return FunctionStepOnWholeText(t, level); }))
            return kError;

    for (const QChar op : {u'^', u'/', u'*'})
        if (!Level(
                w, [&](Work& v) { return QuickOperatorStep(v, op); },
                [&](QString& t) { return OperatorStepOnWholeText(t, op); }))
            return kError;

    if (!Level(w, QuickBracketStep, BracketStepOnWholeText)) return kError;

    // The difference level: a leading "-" is marked "M" while it works, and whatever leading
    // "M" the text has when it ends becomes "-".
    if (w.g.Size() > 0 && w.g.At(0) == u'-') w.g.Set(0, u'M');
    w.leadingM = true;
    w.normalised = w.normalised && Normalised(w.g, 0, 3, true);
    if (!Level(
            w, [](Work& v) { return QuickSignStep(v, u'-'); },
            [](QString& t) { return SignStepOnWholeText(t, u'-'); }))
        return kError;
    if (w.g.Size() > 0 && w.g.At(0) == u'M') w.g.Set(0, u'-');
    w.leadingM = false;

    // The sum level: a leading "+" is a sign.
    if (w.g.Size() > 0 && w.g.At(0) == u'+') w.g.Replace(0, 1, QString());
    w.normalised = w.normalised && Normalised(w.g, 0, 3, false);
    if (!Level(
            w, [](Work& v) { return QuickSignStep(v, u'+'); },
            [](QString& t) { return SignStepOnWholeText(t, u'+'); }))
        return kError;

    p = w.g.Text();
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
