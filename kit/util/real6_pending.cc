// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/util/real6.h"

double real6_to_double(const Real6& r) { return {}; }
Real6 double_to_real6(double v) { return {}; }
