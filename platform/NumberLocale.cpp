/*
 * Offers C number rules process-wide or per call.
 */
#include "platform/NumberLocale.h"

#include <clocale>

void PinNumberLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

locale_t CNumberLocale() {
    // Made once and shared, so callers must not free it.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}
