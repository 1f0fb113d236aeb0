#include "mainwindow/trackNavigation.h"

namespace trackNavigation {

namespace {

// The row the command starts from, or -1 when the list is empty; `pastEnd` is where a
// list with neither a current nor a selected row starts.
int startRow(const ListState& list, int pastEnd) {
  if (list.hasCurrentId && list.currentRow >= 0 && list.currentRow < list.rows) {
    return list.currentRow;
  }
  if (list.selectedRow >= 0 && list.selectedRow < list.rows) return list.selectedRow;
  return list.rows > 0 ? pastEnd : -1;
}

}  // namespace

Choice next(const ListState& list, const DrawRow& draw) {
  const int c = startRow(list, 0);
  if (c < 0) return {};
  if (list.selectedRow < 0 && !list.hasCurrentId) return {Step::Load, 0};
  if (list.shuffle) {
    const int drawn = draw ? draw(list.rows) : 0;
    return {Step::Load, drawn >= 0 && drawn < list.rows ? drawn : 0};
  }
  if (c + 1 >= list.rows) {
    if (list.repeat == 1) return {Step::Load, 0};
    return {Step::Unload};
  }
  return {Step::Load, c + 1};
}

Choice previous(const ListState& list) {
  const int c = startRow(list, list.rows);
  if (c < 0) return {};
  if (c == 0) {
    if (list.repeat == 1) return {Step::Load, list.rows - 1};
    return {Step::Unload};
  }
  return {Step::Load, c - 1};
}

}  // namespace trackNavigation
