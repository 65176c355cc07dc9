#pragma once

#include <windows.h>
#include <shellapi.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frontend/window_model.h"
#include "ui_win32/form_window.h"
#include "ui_win32/taskbar.h"

// The main window on Windows, built from the main window's layout table: fixed in
// size, with the program's icon, centred on the screen when shown. What it knows
// and decides is its model's (frontend::WindowModel): the window draws the model's
// state, passes the user's input in, and shows the model's messages in boxes
// (ui_win32/messages.h). Splitting, joining and verifying run on the model's
// worker thread, whose calls come back as a posted message; the window stays
// responsive meanwhile, "Go !" becoming "Stop".
//
// Keys: Alt and the underlined letter, Tab, Enter and Esc through the message
// loop's translateKeys; Ctrl+Q closes as "Close" does; F1 opens the About window;
// Alt+B presses "..."; Shift+F10 and the Menu key open the right-click menu
// (About..., Segment Size..., Verify Set...). A file dropped on the window is
// taken as one picked with "...".
//
// Closing it (Close, its close box, its system menu, Alt+F4, a WM_CLOSE from
// another program, the end of the session) stops a running operation first, which
// leaves what a stop leaves, and then ends the message loop. It owns the About
// window and the segment-size dialog, made hidden with it.
//
// While an operation runs, its task bar button shows the share done as the bar
// does; one that ran long and ended while the user worked in another window
// flashes the button until they come back (ui_win32/taskbar.h).
namespace ui_win32 {

class AboutWindow;
class SegmentSizeDialog;

// True for an address the link label may hand to the browser: one that begins with
// "http:" or "https:" (in any letter case). Anything else, a program or a file
// among it, is not opened.
bool isWebAddress(const std::string& address);

// What the window says when the link's address is no web address.
inline constexpr const char* kNotWebAddressText =
    "The link is not opened: only web addresses (http: or https:) are.";

class MainWindow : public FormWindow, private frontend::WindowView {
 public:
  // The window's class name, by which other programs (and the tests) find it.
  static constexpr const wchar_t* kClassName = L"Dezevira.MainWindow";

  // Creates the window, hidden, runs the model's creation (the segment size and the
  // branding of the program file), then makes the two secondary windows. A test
  // may give other operations than the file operations.
  explicit MainWindow(frontend::Operations operations = frontend::fileOperations());
  ~MainWindow() override;

  frontend::WindowModel& model() { return *m_model; }
  AboutWindow& aboutWindow() { return *m_about; }
  SegmentSizeDialog& segmentSizeDialog() { return *m_sizeDialog; }

  // The folder the program was started in: a relative name typed in the window
  // is taken from there (frontend::WindowModel::setStartFolder).
  void setStartFolder(const std::string& folder);
  // A name picked, dropped or given on the command line, UTF-8.
  void takeChosenFile(const std::string& name);

  // Ctrl+Q, F1, Alt+B and the menu keys, then the dialog keys.
  bool translateKeys(MSG& message) override;

  // Centres the window on its monitor's work area and shows it, painted.
  void show() { showCentred(); }

  // The menu entries' commands (also the accelerators').
  void onAboutChosen();
  void onSegmentSizeChosen();
  void onVerifyChosen();

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void destroyed() override;

 private:
  // The calls the worker posts, taken on the window's thread.
  struct CallQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
  };

  // frontend::WindowView
  frontend::Answer showMessage(const frontend::Message& message) override;
  std::optional<std::string> askSaveName(const std::string& startFolder, const std::string& name) override;
  void changed(frontend::Part part) override;
  void closeWindow() override;
  bool windowActive() const override;
  void notify(const frontend::Notice& notice) override;

  // Runs an event's handling; an error that escapes it goes to the general error
  // report, and the window goes on.
  void runHandler(const std::function<void()>& handler);
  void runPostedCalls();
  void onCommand(HWND from, int id, int notification);
  void onBrowseClicked();
  void onLinkClicked();
  void onDropFiles(HDROP drop);
  void showWindowMenu(POINT at);
  // Waits, handling messages, until a running operation has stopped (the end of
  // the session: the process may end when the window answers).
  void stopAndWait();
  void showUsable();
  void showBanner();
  // The share done on the task bar button while the bar shows its figure; nothing
  // otherwise.
  void showTaskbarProgress();
  // The system's file dialog with filters, starting with startFile (its folder,
  // it selected) or else in the home folder at first and then in the folder of the
  // last accepted file. The chosen name as UTF-8; nothing when cancelled.
  std::optional<std::string> pickFile(const std::vector<frontend::FileFilter>& filters, int& filterIndex,
                                      const std::string& startFile);
  void subclassControls();
  static LRESULT CALLBACK linkProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data);
  static LRESULT CALLBACK progressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR id, DWORD_PTR data);

  std::shared_ptr<CallQueue> m_calls = std::make_shared<CallQueue>();
  std::unique_ptr<frontend::WindowModel> m_model;
  std::unique_ptr<AboutWindow> m_about;
  std::unique_ptr<SegmentSizeDialog> m_sizeDialog;
  std::unique_ptr<TaskbarButton> m_taskbar;
  HACCEL m_accelerators = nullptr;
  // What the file dialog keeps from its last accepted use.
  std::string m_lastFile;
  int m_lastFilterIndex = 1;
  bool m_destroyed = false;
};

}  // namespace ui_win32
