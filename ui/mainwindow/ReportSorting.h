#pragma once

// How a click on a sortable column header changes the report table's sort order.

#include "diagnostics/ReportEntry.h"

namespace nmt::ui {

// The clicked column's comparison becomes the first one (a column not yet in the order starts
// ascending); clicking the column that is already first reverses it. Earlier comparisons stay
// behind it to break ties.
ReportSortOrder afterHeaderClick(ReportSortOrder order, ReportSortKey::Key key);

}  // namespace nmt::ui
