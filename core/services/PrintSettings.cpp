/*
 * Computes the zoom on a logarithmic scale: position 50 gives 10^1.5 / 10, about 3.16.
 */
#include "core/services/PrintSettings.h"

#include <cmath>

double ZoomFactorOf(int32_t sizePosition) {
    return std::exp(std::log(10.0) * (200 - sizePosition) / 100) / 10;
}
