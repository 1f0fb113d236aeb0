// One clock tick of the waveform views while a track plays: both playheads move to the next
// 100 ms of a five-minute track on a zoomed detail view, and the window repaints what they
// left and entered. Printed as the tick's cost ÷ the 100 ms between ticks.
#include "../tests/waveform/WaveHost.h"
#include "app/general.h"
#include "audio/core/WaveformPictures.h"
#include "compare.h"

#include <QApplication>
#include <QImage>

#include <cstdio>

namespace {

// Stands in for the player's position: the views read it through the overview playhead.
void tick(WaveHost& host, double t) {
  host.views.setPlayhead(t);
  // The detail playhead at t on the zoomed canvas (no player in the benchmark).
  const double o = (host.canWaveformDetails.Width() - 17) / general::intCurrentTime * t;
  host.canPlayheadDetails.setLeft(host.canWaveformDetails.Left() + static_cast<int>(o));
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  general::intCurrentTime = 300;
  general::intLastWidth = 0;
  QImage overview(Waveform::kOverviewWidth, Waveform::kOverviewHeight, QImage::Format_ARGB32);
  overview.fill(Qt::black);
  QImage detail(Waveform::kDetailWidth, Waveform::kDetailHeight, QImage::Format_ARGB32);
  detail.fill(Qt::black);
  general::picCurrentWave = std::make_shared<fw::Picture>(overview);
  general::picCurrentDetails = std::make_shared<fw::Picture>(detail);

  WaveHost host(1016, 570);
  host.Open();
  host.Show();
  host.views.sliderZoom_Changed(10000);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();

  constexpr int kTicks = 200;
  double t = 100;
  std::vector<double> costs;
  for (int run = 0; run < 7; ++run) {
    costs.push_back(bench::secondsOf([&] {
                      for (int i = 0; i < kTicks; ++i) tick(host, t += 0.1);
                    }) /
                    kTicks);
  }
  const double cost = bench::median(costs);
  std::printf("waveform_tick ratio=%.4f tick_s=%.6f period_s=0.100 detail_scalings=%d\n",
              cost / 0.1, cost, host.views.detailPicture().renders());
  host.Close();
  return 0;
}
