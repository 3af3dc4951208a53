/*
 * Keeps the one factory that makes device controls and turns the variant values they answer with
 * into plain numbers and truth values. A missing result, as after an error, counts as 0, so
 * callers that must tell an error from a real 0 have to look at the optional itself.
 */
#include "hardware/drivers/DispatchControl.h"

#include "core/services/Language.h"
#include "hardware/framework/IoPorts.h"

namespace {
DispatchControlFactory& InstalledDispatchFactory() {
    static DispatchControlFactory factory;
    return factory;
}
}  // namespace

double DispatchReal(const std::optional<DispatchValue>& v) {
    if (!v) return 0.0;
    return std::visit(
        [](const auto& x) -> double {
            using T = std::decay_t<decltype(x)>;
            // Texts and the empty alternative fall through to 0, so DispatchTrue is false even for
            // the text "1".
            if constexpr (std::is_same_v<T, bool>) return x ? 1.0 : 0.0;
            else if constexpr (std::is_arithmetic_v<T>) return double(x);
            else return 0.0;
        },
        *v);
}

int32_t DispatchInt(const std::optional<DispatchValue>& v) {
    if (!v) return 0;
    return std::visit(
        [](const auto& x) -> int32_t {
            using T = std::decay_t<decltype(x)>;
            // The Boolean test must stand before the integral one, because bool is an integral
            // type too and would otherwise give 1 instead of -1. Floats are cut towards zero, 2.9
            // to 2; NaN fails both comparisons and gives 0.
            if constexpr (std::is_same_v<T, bool>) return x ? -1 : 0;
            else if constexpr (std::is_integral_v<T>) return int32_t(x);
            // A float that is no number or lies outside the integers gives 0.
            else if constexpr (std::is_floating_point_v<T>)
                return x >= -2147483648.0 && x <= 2147483647.0 ? int32_t(x) : 0;
            else return 0;
        },
        *v);
}

bool DispatchTrue(const std::optional<DispatchValue>& v) {
    return DispatchReal(v) != 0.0;
}

std::unique_ptr<DispatchControl> createDispatchControl(const QString& classId) {
    const DispatchControlFactory& factory = InstalledDispatchFactory();
    return factory ? factory(classId) : nullptr;
}

bool dispatchControlsAvailable() {
    return bool(InstalledDispatchFactory());
}

void setDispatchControlFactory(DispatchControlFactory factory) {
    InstalledDispatchFactory() = std::move(factory);
}

QString MissingControlText(const char* classId) {
    return WindowsOnlyDriverText(
        tr3("das ActiveX-Steuerelement %1", "the ActiveX control %1", "le contrôle ActiveX %1")
            .arg(QLatin1String(classId)));
}
