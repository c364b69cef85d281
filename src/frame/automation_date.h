// Automation dates: days since 1899-12-30 as a double, the time of day in the fraction.
//
// As in the automation rules, a negative date counts its days backwards but its time of day
// forwards: -1.25 is 29.12.1899 06:00. Times are rounded to the millisecond. Pure functions;
// thread-safe.
#pragma once

#include "frame/env.h"

namespace sorrel {

double EncodeAutomationDate(const LocalDateTime& t);
LocalDateTime DecodeAutomationDate(double automation_date);

}  // namespace sorrel
