#pragma once
// Random formulas for the formula evaluator: short ones of every piece a typed formula or a
// damaged project can hold, and long flat ones of many terms.
#include <QString>
#include <iterator>
#include <random>

namespace formula_test {

// Numbers as users type them and as the evaluator writes values back (23 characters, the
// exponent sign shown or hidden), at the ends of the double range and beyond, and with more
// significant digits than a number text keeps.
inline const char* const kNumbers[] = {
    "0",        "1",        "2",      "-3",    "0.5",  "7.25E-3", "1E308", "1.7976931348623157E308",
    "1E-400",   "99999999999999999999", "123456789012345", "1234567890123456", "0.000", "-0", "1.",
    ".5",       "1E-310",   "2.2250738585072014E-308",   "1.79769313486232E+0308",
    " 1.40000000000000E+0001", "-8.00000000000000E-0003", "1.40000000000000EP0001", "2.5EM3",
    "-0.00000000000000E+0000", "9.99999999999999E+0307", "3E"};

// A formula of random pieces: numbers, input names, operators, the six functions and names
// that hold them twice, brackets balanced or not, signs side by side, blanks, letters (also
// "M", "P" and "E", which the evaluator uses as marks) and the error mark.
inline QString RandomFormula(std::mt19937& g, int maxPieces = 40) {
    static const char* const kPieces[] = {
        "E0",  "E12",  "M",   "+",    "-",    "*",    "/",     "^",       "(",   ")",    "SIN(", "COS(",
        "ABS(", "LOG(", "LN(", "INT(", " ",    "E+",   "E-",    "EP",      "EM",  ".",    "x",    "#",
        "((",  "))",   "--",  "+-",   "-+",   "++",   "MAX",   "P",       "E",   "(-",   "LNLN(", "SINSIN("};
    std::uniform_int_distribution<int> length(1, maxPieces), kind(0, 2),
        number(0, int(std::size(kNumbers)) - 1), piece(0, int(std::size(kPieces)) - 1);
    QString f;
    for (int n = length(g); n > 0; --n)
        f += QString::fromLatin1(kind(g) == 0 ? kNumbers[number(g)] : kPieces[piece(g)]);
    return f;
}

// A long flat formula: `terms` numbers joined by operators, mostly sums and differences, now
// and then a term in brackets, a function of a term or a power. Its numbers are ones that
// rarely make an error, so that most chains have a value: one error ends the whole formula.
inline QString RandomChain(std::mt19937& g, int terms) {
    static const char* const kTerms[] = {
        "1", "2", "0.5", "7.25E-3", "3E2", "123456789012345", "1234567890123456", " 1.40000000000000E+0001",
        "-8.00000000000000E-0003", "1.40000000000000EP0001", "2.5EM3", "1.", ".5", "-3"};
    static const char* const kOperators[] = {"+", "-", "+", "-", "*", "/", "+-", "*-", "--"};
    static const char* const kFunctions[] = {"SIN(", "COS(", "ABS(", "INT(", "(", "LOG(9+", "(-"};
    std::uniform_int_distribution<int> number(0, int(std::size(kTerms)) - 1), op(0, int(std::size(kOperators)) - 1),
        function(0, int(std::size(kFunctions)) - 1), shape(0, 15);
    const auto term = [&] { return QString::fromLatin1(kTerms[number(g)]); };
    QString f;
    for (int i = 0; i < terms; ++i) {
        if (i > 0) f += QString::fromLatin1(kOperators[op(g)]);
        switch (shape(g)) {
            case 0:
                f += QString::fromLatin1(kFunctions[function(g)]) + term() + QLatin1Char(')');
                break;
            case 1:
                f += QLatin1Char('(') + term() + QString::fromLatin1(kOperators[op(g)]) + term() + QLatin1Char(')');
                break;
            case 2:
                f += term() + QStringLiteral("^2");
                break;
            case 3:
                f += QStringLiteral("(") + term() + QStringLiteral(")(") + term() + QStringLiteral(")");
                break;
            default:
                f += term();
        }
    }
    return f;
}

}  // namespace formula_test
