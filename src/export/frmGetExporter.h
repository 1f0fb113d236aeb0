#pragma once

#include "controls/flatButtonText.h"
#include "controls/retinaImage.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/Label.h"

// The prompt to download the export's component, shown by the export's entry
// when the component is missing (which, as the program stands, it never is).
// "Download Now" opens the download page and closes the prompt; its close
// box only closes it. Either way no export starts. GUI thread only.
class frmGetExporter : public fw::SingleWindow<frmGetExporter> {
 public:
  void Event_Open() override;
  void butDownload_Click();

  retinaImage retinaImage1{*this};
  fw::Label Label1{*this};
  fw::Label Label2{*this};
  flatButtonText butDownload{*this};

 protected:
  frmGetExporter();
};
