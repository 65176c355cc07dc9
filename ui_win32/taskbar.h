#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <memory>
#include <optional>

// The main window's button on the task bar: the share done of a running operation
// shows on it (ITaskbarList3), and the end of a long one the user did not watch
// flashes it until they come back (FlashWindowEx).
//
// The task bar may be used only once the shell has said that the button exists,
// with the registered "TaskbarButtonCreated" message; it says so again when
// Explorer restarts, and the interface is then got anew. Without a task bar (a
// server, Wine) nothing shows and nothing fails.
namespace ui_win32 {

// The calls that reach the system: a test may put a recorder in their place.
class TaskbarCalls {
 public:
  virtual ~TaskbarCalls() = default;
  // Gets the task bar's interface (anew): COM on this thread, CLSID_TaskbarList,
  // HrInit. False when there is no task bar.
  virtual bool connect() = 0;
  // ITaskbarList3::SetProgressState and SetProgressValue on window's button; false
  // when the call failed (the task bar went away).
  virtual bool setProgressState(HWND window, TBPFLAG state) = 0;
  virtual bool setProgressValue(HWND window, ULONGLONG completed, ULONGLONG total) = 0;
  // FlashWindowEx.
  virtual void flash(const FLASHWINFO& flash) = 0;
};

// The system's own calls, for one window's thread.
std::unique_ptr<TaskbarCalls> systemTaskbarCalls();

// What each window made afterwards uses instead of the system's calls: a test's
// recorder, which must outlive those windows. Null brings the system back.
void setTaskbarCalls(TaskbarCalls* calls);

class TaskbarButton {
 public:
  // For window, made on its thread. Lets the shell's message through to it even
  // when the program runs with more rights than Explorer.
  explicit TaskbarButton(HWND window);
  ~TaskbarButton();
  TaskbarButton(const TaskbarButton&) = delete;
  TaskbarButton& operator=(const TaskbarButton&) = delete;

  // Whether message is the shell's "the button exists" (0 never is).
  bool isCreatedMessage(UINT message) const { return message != 0 && message == m_createdMessage; }
  // The button exists (again): connects to the task bar, then shows percent as
  // showProgress does.
  void created(std::optional<int> percent);
  // The bar on the button at percent (0 to 100), or no bar at all. Nothing before
  // the button exists; a failed call leaves the task bar alone until it says again
  // that the button exists.
  void showProgress(std::optional<int> percent);
  // Flashes the button until the window comes to the foreground.
  void flash();

 private:
  HWND m_window;
  UINT m_createdMessage = 0;
  std::unique_ptr<TaskbarCalls> m_own;
  TaskbarCalls* m_calls = nullptr;
  bool m_connected = false;
  // What the button shows: calls that would change nothing are not made.
  TBPFLAG m_state = TBPF_NOPROGRESS;
  std::optional<int> m_value;
};

}  // namespace ui_win32
