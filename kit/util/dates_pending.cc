// Placeholder definitions until this module is written; delete each as it is implemented.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdlib>
#include "kit/util/dates.h"

ShortString two_digits(std::int16_t n) { return {}; }
ShortString date_day() { return {}; }
ShortString date_month() { return {}; }
ShortString date_year() { return {}; }
ShortString system_date() { return {}; }
ShortString system_time() { return {}; }
ShortString today_yymmdd() { return {}; }
ShortString yymmdd_to_date(std::string_view yymmdd) { return {}; }
