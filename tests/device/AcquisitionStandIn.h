// Stands in for an acquisition dialog: counts the frames (with their phases), lets a test act at
// each and joins the worker at its closing message.
#pragma once

#include "device/LiveVideo.h"
#include "platform/base/Thread.h"
#include "platform/ui/Wnd.h"
#include "tests/common/Pace.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace devicetest {

template <class Worker, class FrameCallback>
class AcquisitionStandIn : public CWnd {
public:
  bool DispatchMapped(UINT msg, WPARAM w, LPARAM l, LRESULT& r) override
  {
    using namespace korvane::ui;
    static const MessageMap<AcquisitionStandIn> map{
        MapMessage(WM_ACQ_FRAME_READY, &AcquisitionStandIn::OnFrameReady),
        MapMessage(WM_ACQ_FINISHED, &AcquisitionStandIn::OnFinished),
    };
    return map.Dispatch(this, msg, w, l, r) || CWnd::DispatchMapped(msg, w, l, r);
  }
  LRESULT OnFrameReady(WPARAM, LPARAM phase)
  {
    ++frames;
    phases.push_back((int)phase);
    FrameSeen();
    if (onFrame) {
      if constexpr (std::is_invocable_v<FrameCallback, int, int>)
        onFrame(frames, (int)phase);
      else
        onFrame(frames);
    }
    return 0;
  }
  LRESULT OnFinished(WPARAM w, LPARAM l)
  {
    finished.push_back({(int)w, (int)l});
    finishedAt = GetTickCount();
    EndWorkerThread(worker);
    return 0;
  }
  // What a particular test window notes of each frame before the test acts on it.
  virtual void FrameSeen() {}
  // Runs the event loop until the closing message has come, for at most maxMs in this build's pace.
  bool WaitForFinish(int maxMs)
  {
    return korvane::test::RunUntil([this] { return !finished.empty(); }, maxMs);
  }

  Worker* worker = nullptr;
  FrameCallback onFrame;
  int frames = 0;
  DWORD finishedAt = 0;
  std::vector<int> phases;
  std::vector<std::pair<int, int>> finished;
};

}  // namespace devicetest
