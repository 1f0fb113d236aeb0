#pragma once
// A window holding the two waveform views as the main window places them: the detail canvas
// seen through a strip (the detail panel) with its scroll bar, the overview below, the two
// playhead handles and lines over them. The tests and the benchmark drive it.
#include "platform/framework/Canvas.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/ScrollBar.h"
#include "platform/framework/widgets/Shapes.h"
#include "waveform/waveformViews.h"

class WaveHost : public fw::Window {
 public:
  explicit WaveHost(int width = 900, int height = 560) {
    setTitle(QStringLiteral("Waveform views"));
    setBounds(40, 40, width, height);
    const int w = width - 40;
    panel.setBounds(20, 20, w, height - 140);
    canWaveformDetails.setBounds(20, 20, w, height - 155);
    scrWave.setBounds(20, height - 135, w, 15);
    scrWave.setMinimum(0);
    scrWave.setLineStep(100);
    scrWave.setPageStep(500);
    canWaveform.setBounds(20, height - 100, w, 50);
    for (fw::Line* line : {&linePlayhead, &linePlayheadDetails}) {
      line->setBorderColor(QColor(0x2D, 0x2D, 0x2D));
      line->setBorderWidth(1);
    }
  }

  fw::Canvas panel{*this};
  waveCanvas canWaveformDetails{panel};
  fw::ScrollBar scrWave{panel, false};
  fw::Line linePlayheadDetails{panel};
  waveCanvas canWaveform{*this};
  fw::Line linePlayhead{*this};
  waveCanvas canPlayhead{*this};
  waveCanvas canPlayheadDetails{*this};
  waveformViews views{{canWaveform, canWaveformDetails, canPlayhead, canPlayheadDetails,
                       linePlayhead, linePlayheadDetails, scrWave}};
};
