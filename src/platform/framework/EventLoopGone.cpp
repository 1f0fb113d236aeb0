/*
 * Keeps one process-wide flag, false at start, that callers set and query.
 */
#include "platform/framework/EventLoopGone.h"

namespace fw {

namespace {
bool gGone = false;
}  // namespace

bool eventLoopGone() { return gGone; }

void markEventLoopGone() { gGone = true; }

void restoreEventLoopForTests() { gGone = false; }

}  // namespace fw
