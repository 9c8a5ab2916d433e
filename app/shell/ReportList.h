#pragma once

class QTableWidget;

// The look every record list of the pages shares: a report view with a grid,
// fixed 25-pixel rows, whole-row selection, no row numbers and no editing.
namespace ReportList {

constexpr int kRowHeight = 25;

void applyStyle(QTableWidget& list);

} // namespace ReportList
