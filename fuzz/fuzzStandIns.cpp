// The progress sheet's entries, which the readers' files name for their
// callers: the fuzz targets pass no sheet, so these are never reached.
#include "library/frmProgress.h"

void ProgressSheetGuard::setMaximum(int) {}
void ProgressSheetGuard::step(int) {}
