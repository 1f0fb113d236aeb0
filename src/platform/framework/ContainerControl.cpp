#include "platform/framework/ContainerControl.h"

#include "platform/framework/Invoke.h"

namespace fw {

void ContainerControl::Open() {
  if (mOpened) {
    return;
  }
  mOpened = true;
  fw::invoke([this] { Event_Open(); });
}

}  // namespace fw
