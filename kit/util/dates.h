// Date and time texts read from the clock afresh at every call.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/short_string.h"

ShortString two_digits(std::int16_t n);  // (n div 10) mod 10, then n mod 10
ShortString date_day();                  // 01..31
ShortString date_month();                // 01..12
ShortString date_year();                 // year - 1900, two digits
ShortString date_full_year();            // four digits
ShortString system_date();               // MM-DD-YY
ShortString system_time();               // HH:MM
ShortString today_yymmdd();              // YYMMDD
ShortString yymmdd_to_date(std::string_view yymmdd);  // MM-DD-YY
