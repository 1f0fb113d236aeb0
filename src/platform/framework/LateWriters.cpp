#include "platform/framework/LateWriters.h"

#include "platform/framework/Invoke.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace fw {

namespace {

int gHolds = 0;

struct Waiting {
  QPointer<QObject> context;
  std::function<void()> work;
};

std::vector<Waiting>& waiting() {
  static std::vector<Waiting> w;
  return w;
}

}  // namespace

LateWriters::Hold::Hold() { ++gHolds; }

LateWriters::Hold::~Hold() {
  if (--gHolds > 0) return;
  // The reader has ended: what waited runs from the event loop, after whatever ended the
  // reader has returned.
  for (Waiting& w : std::exchange(waiting(), {})) {
    if (!w.context) continue;
    QObject* const context = w.context.data();
    QTimer::singleShot(0, context, [context, work = std::move(w.work)] {
      fw::invoke([&] { whenFree(context, work); });
    });
  }
}

bool LateWriters::held() { return gHolds > 0; }

void LateWriters::whenFree(QObject* context, std::function<void()> work) {
  if (!held()) {
    work();
    return;
  }
  waiting().push_back(Waiting{context, std::move(work)});
}

}  // namespace fw
