// The live-video worker with a test owner window: frames sent to the user-interface thread
// while the worker waits, the command word, the lights at the end and the one closing message.
#include "device/Acquisition.h"
#include "device/LiveVideo.h"

#include "platform/ui/TestDriver.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"
#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using devicetest::DeviceTest;
using namespace korvane::ui;

// Runs the live-video worker against a window that plays its owner, and checks what reaches the
// simulated device. A frame message lands in OnFrameReady on the user-interface thread, which
// calls the test's onFrame; that callback writes m_command, and the worker acts on it once the
// handler has returned. RunWorker has to keep pumping messages, because frames and the closing
// message are handled only there. OnFinished records the closing message and ends the thread, and
// TearDown stops a worker that is still running before the window and the video object go.
class COwnerWnd : public CWnd {
public:
  bool DispatchMapped(UINT msg, WPARAM w, LPARAM l, LRESULT& r) override
  {
    // Built once, at the first message; whatever it does not handle falls through to CWnd.
    static const MessageMap<COwnerWnd> map{
        MapMessage(WM_ACQ_FRAME_READY, &COwnerWnd::OnFrameReady),
        MapMessage(WM_ACQ_FINISHED, &COwnerWnd::OnFinished),
    };
    return map.Dispatch(this, msg, w, l, r) || CWnd::DispatchMapped(msg, w, l, r);
  }
  LRESULT OnFrameReady(WPARAM w, LPARAM l)
  {
    // The flag is combined with its old value, so one bad frame keeps it false for the rest of the
    // run.
    onUiThread = onUiThread && korvane::ui::IsUiThread() && w == 0 && l == 0;
    // The worker must wait while the owner handles its frame.
    const unsigned int before = video->m_frameCount;
    // The pause gives a worker that does not wait the time to raise m_frameCount, which the next
    // line would notice.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    workerWaited = workerWaited && video->m_frameCount == before;
    ++frames;
    // The counter has already been raised, so the callback sees frame numbers from 1.
    if (onFrame) onFrame(frames);
    return 0;
  }
  LRESULT OnFinished(WPARAM w, LPARAM l)
  {
    finished.push_back({w, l});
    // Kept apart from frames so that a frame handled after the closing message shows up as a
    // difference between the two.
    framesAtFinish = frames;
    EndWorkerThread(video);
    return 0;
  }

  // Not owned. It must point to the worker's object before the worker starts, since both handlers
  // use it without a null check.
  CLiveVideo* video = nullptr;
  std::function<void(int frame)> onFrame;
  int frames = 0;
  // -1 means that no closing message has come yet.
  int framesAtFinish = -1;
  bool onUiThread = true;
  bool workerWaited = true;
  std::vector<std::pair<WPARAM, LPARAM>> finished;
};

class LiveVideoTest : public DeviceTest {
protected:
  void SetUp() override
  {
    DeviceTest::SetUp();
    korvane::ui::EnsureApplication();
    ASSERT_TRUE(owner.Create(nullptr, L"live video", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    Build();
    SetClockRate(10.0);
    video = std::make_unique<CLiveVideo>(hardware.get());
    owner.video = video.get();
  }
  void TearDown() override
  {
    // The thread pointer is still set only when a test ended before its worker did. The messages
    // must be pumped here too, as the worker may be waiting for the window; after 400 rounds the
    // wait is given up.
    if (video && video->m_thread) {
      video->m_command = ACQ_COMMAND_STOP;
      for (int i = 0; i < 400 && owner.finished.empty(); ++i) korvane::ui::test::RunFor(5);
    }
    owner.DestroyWindow();
    video.reset();
    DeviceTest::TearDown();
  }
  // Starts the worker and runs the user-interface thread until it has finished.
  void RunWorker()
  {
    ASSERT_TRUE(StartWorkerThread(video.get(), &owner));
    ASSERT_NE(video->m_thread, nullptr);
    // The bound turns a worker that never finishes into a failed assertion below instead of a
    // hang.
    for (int i = 0; i < 4000 && owner.finished.empty(); ++i) korvane::ui::test::RunFor(5);
    // Handles what is still queued, so that a second closing message would be counted as well.
    korvane::ui::test::RunUntilIdle();
    ASSERT_EQ(owner.finished.size(), 1u);
  }

  COwnerWnd owner;
  std::unique_ptr<CLiveVideo> video;
};

TEST_F(LiveVideoTest, FramesReachTheOwnerAndCommandsActAfterTheirFrame)
{
  CVideoSettings& block = *hardware->m_videoSettings;
  // The log index at each frame: the calls between two frames are that frame's command.
  std::vector<int> marks;
  std::vector<int> commandSeen;
  int32_t lights[8] = {};
  std::vector<int> infraredAt, whiteAt;  // the levels the device holds at each frame
  owner.onFrame = [&](int frame) {
    // Taken before the command is set, so everything the command causes is logged behind this
    // mark.
    marks.push_back(sim.GetLogCount());
    // Shows what the worker left of the previous frame's command: entry 1, read at frame 2,
    // belongs to the command of frame 1.
    commandSeen.push_back(video->m_command);
    sim.GetIllumination(lights);
    infraredAt.push_back(lights[0]);
    whiteAt.push_back(lights[1]);
    switch (frame) {
      case 1: video->m_command = ACQ_COMMAND_TOGGLE_CAPTURE_MODE; break;
      // The comma operator stores the level before the command, so the worker finds the new value
      // when it acts on the command. The cases below do the same.
      case 2: block.brightness = 77, video->m_command = ACQ_COMMAND_BRIGHTNESS; break;
      case 3: block.contrast = 66, video->m_command = ACQ_COMMAND_CONTRAST; break;
      case 4: block.hue = 55, video->m_command = ACQ_COMMAND_HUE; break;
      case 5: block.saturation = 44, video->m_command = ACQ_COMMAND_SATURATION; break;
      case 6: block.infraredLevel = 33, video->m_command = ACQ_COMMAND_INFRARED; break;
      case 7: block.whiteLevel = 22, video->m_command = ACQ_COMMAND_WHITE; break;
      case 8: video->m_command = ACQ_COMMAND_STOP; break;
      default: break;
    }
  };
  RunWorker();
  EXPECT_TRUE(owner.onUiThread);
  EXPECT_TRUE(owner.workerWaited);
  EXPECT_EQ(owner.frames, 8) << "the stop ends the loop after its frame";
  EXPECT_EQ(owner.framesAtFinish, 8);
  EXPECT_EQ(owner.finished[0], (std::pair<WPARAM, LPARAM>{0, 0}));
  EXPECT_EQ(video->m_frameCount, 8u);
  EXPECT_GT(video->m_msPerFrame, 0.0);
  EXPECT_EQ(video->m_command, ACQ_COMMAND_NONE);
  EXPECT_EQ(video->m_thread, nullptr);

  const std::vector<std::string> log = sim.Log();
  // Before the first frame: the active block, the lights and the main unit.
  const std::vector<std::string> start(log.begin(), log.begin() + 7);
  EXPECT_EQ(start, (std::vector<std::string>{"SetVideoBrightness(150)", "SetVideoContrast(255)", "SetVideoHue(0)",
                                             "SetVideoSaturation(255)",
                                             "SetIlluminationLevels(50, -1, -1, -1, -1, -1, -1, -1)",
                                             "SetIlluminationLevels(-1, 0, -1, -1, -1, -1, -1, -1)",
                                             "SetPowerState(-1, 8)"}));
  EXPECT_EQ(hardware->m_powered, 1);
  EXPECT_EQ(infraredAt[0], 50);

  // Between two frames only the grab and the command of the earlier frame reach the device.
  auto between = [&](int frame) {
    std::vector<std::string> calls;
    // Grabs are filtered out by their prefix, as rfind with position 0 matches only at the start
    // of the line.
    for (int i = marks[frame - 1]; i < marks[frame]; ++i)
      if (log[i].rfind("GetMostRecentVideoFrame(", 0) != 0) calls.push_back(log[i]);
    return calls;
  };
  EXPECT_EQ(commandSeen[1], ACQ_COMMAND_NONE) << "command 11 was taken and cleared";
  EXPECT_TRUE(between(1).empty()) << "command 11 has no effect in live video";
  EXPECT_EQ(between(2), (std::vector<std::string>{"SetVideoBrightness(77)"}));
  EXPECT_EQ(between(3), (std::vector<std::string>{"SetVideoContrast(66)"}));
  EXPECT_EQ(between(4), (std::vector<std::string>{"SetVideoHue(55)"}));
  EXPECT_EQ(between(5), (std::vector<std::string>{"SetVideoSaturation(44)"}));
  EXPECT_EQ(between(6), (std::vector<std::string>{"SetIlluminationLevels(33, -1, -1, -1, -1, -1, -1, -1)"}));
  // Entry 6 is frame 7, the first one after the infrared command of frame 6.
  EXPECT_EQ(infraredAt[6], 33);
  EXPECT_EQ(between(7), (std::vector<std::string>{"SetIlluminationLevels(-1, 22, -1, -1, -1, -1, -1, -1)"}));
  EXPECT_EQ(whiteAt[7], 22);

  // After the last frame: infrared, then white LEDs off, and nothing else.
  std::vector<std::string> after;
  // Starts at the mark of frame 8, whose command was the stop.
  for (size_t i = marks.back(); i < log.size(); ++i)
    if (log[i].rfind("GetMostRecentVideoFrame(", 0) != 0) after.push_back(log[i]);
  EXPECT_EQ(after, (std::vector<std::string>{"SetIlluminationLevels(0, -1, -1, -1, -1, -1, -1, -1)",
                                             "SetIlluminationLevels(-1, 0, -1, -1, -1, -1, -1, -1)"}));
  sim.GetIllumination(lights);
  EXPECT_EQ(lights[0], 0);
  EXPECT_EQ(lights[1], 0);
  EXPECT_EQ(lights[2], 0);
}

TEST_F(LiveVideoTest, PoweredMainUnitIsNotSwitchedAgain)
{
  // Set before the worker starts, so the SetPowerState call that opens the log in the test above
  // must be missing here.
  hardware->m_powered = 1;
  owner.onFrame = [&](int) { video->m_command = ACQ_COMMAND_STOP; };
  RunWorker();
  EXPECT_EQ(owner.frames, 1);
  EXPECT_TRUE(sim.Calls("SetPowerState").empty());
}

TEST_F(LiveVideoTest, NoWorkerStartsWithoutAnOwner)
{
  EXPECT_FALSE(StartWorkerThread(video.get(), nullptr));
  EXPECT_EQ(video->m_thread, nullptr);
  // A refused start must not leave a trace in the object, neither a thread nor an owner.
  EXPECT_EQ(video->m_owner, nullptr);
  EXPECT_TRUE(sim.Log().empty());

  // The acquisitions' base starts as the dialogs expect it.
  CAcquisition acquisition(hardware.get());
  EXPECT_EQ(acquisition.m_hardware, hardware.get());
  EXPECT_EQ(acquisition.m_owner, nullptr);
  EXPECT_EQ(acquisition.m_eye, 1);
  EXPECT_EQ(acquisition.m_autoCapture, 1);
  EXPECT_EQ(acquisition.m_captureMode, 1);
  EXPECT_EQ(acquisition.m_command, 0);
  EXPECT_EQ(acquisition.m_frameCount, 0u);
}

TEST_F(LiveVideoTest, WithoutTheLibraryTheLoopRunsOnTestPictures)
{
  hardware = std::make_unique<CHardware>(CString(L"C:\\Halden\\NoSuchLibrary.dll"));
  video = std::make_unique<CLiveVideo>(hardware.get());
  // The assignment above destroyed the object the window pointed to, so the pointer has to follow.
  owner.video = video.get();
  std::vector<int> corners;
  owner.onFrame = [&](int frame) {
    corners.push_back(hardware->GetVideoImage()[0]);
    if (frame == 3) video->m_command = ACQ_COMMAND_STOP;
  };
  RunWorker();
  EXPECT_EQ(owner.frames, 3);
  EXPECT_EQ(corners, (std::vector<int>{0, 0, 0}));
  // The flag is set even though no library took the call.
  EXPECT_EQ(hardware->m_powered, 1);
}

}  // namespace
