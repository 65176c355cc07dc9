#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exemod/jpeg_picture.h"
#include "frontend/digit_grouping.h"
#include "frontend/worker.h"
#include "splitset/host.h"
#include "splitset/split_set.h"
#include "splitset/verify_set.h"

// What the main window knows and decides, for any toolkit. The window itself (Qt,
// a Win32 window) draws the model's state, passes the user's input in as events,
// and shows the messages the model hands it. Texts are byte strings; what the user
// reads of them is UTF-8 (displayText).
namespace frontend {

enum class Mode { Split, Join };

// A file to show in the desktop's file manager: its folder, in full, and the file
// in it, in full.
struct FolderToOpen {
  std::string folder;
  std::string file;

  friend bool operator==(const FolderToOpen&, const FolderToOpen&) = default;
};

// A modal box for the user: caption, text and, for the user who asks what, where
// and why, details. A question offers "Yes" and "No", and "Cancel" too when cancel
// is set.
struct Message {
  enum class Kind { Error, Information, Question };
  Kind kind = Kind::Error;
  std::string caption;
  std::string text;
  std::string details;
  bool cancel = false;
  // When set, the box offers a button "Open Folder" beside OK (OK staying the
  // default): it shows what was written in the desktop's file manager, then closes
  // the box. Qt opens the folder through the desktop's opener for its file URL;
  // Windows shows the file selected in Explorer, through the shell.
  std::optional<FolderToOpen> openFolder = std::nullopt;

  friend bool operator==(const Message&, const Message&) = default;
};

// The box of the general error report, for an error that escapes an event handler:
// the caption is the application title, the text the error's message with a full
// stop appended when it ends in a letter, a digit or "?".
Message generalErrorReport(const std::string& title, const std::string& what);

// The entries of the window's right-click menu.
enum class MenuEntry { About, SegmentSize, VerifySet };
struct MenuItem {
  MenuEntry entry;
  const char* text;
};

// An entry of the file dialog's filter list: the text the user reads and the
// pattern that selects files.
struct FileFilter {
  const char* text;
  const char* pattern;
};

// The parts of the window's state that can change; the view draws a part again when
// told it changed.
enum class Part {
  Mode,          // mode()
  FileName,      // fileNameText()
  SegmentSize,   // customSize(), customSizeText(), and what the ticked box enables
  Busy,          // busy(), what is usable while busy, goText(), percentShown()
  Progress,      // progress(), shareShown()
  Title,         // title(), windowTitle()
  LinkCaption,   // linkCaption(), linkUsable()
  Banner,        // banner()
};

// A notice on the desktop, outside the window: the end of an operation that ran
// long while the user worked elsewhere. summary is the window's title, body what the
// box that follows says (its text, then its details).
struct Notice {
  std::string summary;
  std::string body;
  bool error = false;

  friend bool operator==(const Notice&, const Notice&) = default;
};

// How long an operation must have run for its end to be told on the desktop too
// when the window is not the active one.
inline constexpr std::chrono::seconds kNoticeAfter{10};

// The button that closed a box: Ok for an error or an information. A question's box
// closed otherwise (Esc, its close box) answers "No", or "Cancel" when it has one.
enum class Answer { Ok, Yes, No, Cancel };

// What the model needs of the window it drives.
class WindowView {
 public:
  virtual ~WindowView() = default;
  // Shows message in a modal box and returns once the user has closed it, with the
  // button that closed it.
  virtual Answer showMessage(const Message& message) = 0;
  // part of the state changed.
  virtual void changed(Part part) = 0;
  // A close asked for while an operation ran may now happen: the view closes the
  // window, which asks closeRequested() again.
  virtual void closeWindow() = 0;
  // The outcome of a split, a join or a check has been shown and the window is
  // usable again (or closing).
  virtual void outcomeTold() {}
  // Asks where to save the file a join rebuilds, when the folder of its set cannot
  // be written (a CD, a read-only mount or share): the platform's save dialog,
  // captioned kSaveJoinedFileCaption, opened in startFolder (the home folder given
  // to setStartFolder; "" when none was, for the view's own home folder) with name
  // filled in, which asks itself before it replaces a file. The path chosen, or
  // nothing when the user cancelled.
  virtual std::optional<std::string> askSaveName(const std::string& startFolder,
                                                 const std::string& name) = 0;
  // Whether the window is the one the user works in (it has the keyboard).
  virtual bool windowActive() const { return true; }
  // An operation that ran longer than kNoticeAfter ended while the window was not
  // active: the view tells the desktop (a notification; a flash of the task bar
  // button on Windows), just before the box that tells the outcome. It must not
  // wait for the user, and does nothing where the desktop offers no such thing.
  virtual void notify(const Notice& /*notice*/) {}
};

// The caption of the dialog of WindowView::askSaveName.
inline constexpr const char* kSaveJoinedFileCaption = "Save Joined File As";

// Which controls the user can use.
struct Usable {
  bool mode = true;            // the radio group
  bool fileName = true;        // the name field
  bool browse = true;          // "..."
  bool segmentSizes = true;    // the group box around the sizes
  bool predefined = true;      // "Predefined" and the drop-down
  bool custom = false;         // "File Segment Size:", the size field and "KB"
  bool go = true;              // "Go !" or, while busy, "Stop" (not while it stops)
  bool help = true;            // F1, the About window
  bool drops = true;           // a file dropped on the window
};

// The file operations the model runs on the worker: splitset's and the platform's
// by default; a test may stand in for them.
struct Operations {
  std::function<splitset::SplitResult(const std::string& source, std::int32_t sizeKB, splitset::Host& host)>
      split;
  // Rebuilds the file of mainFile's set at outputPath, or beside the main file when
  // outputPath is "".
  std::function<splitset::JoinResult(const std::string& mainFile, const std::string& outputPath,
                                     splitset::Host& host)>
      join;
  std::function<splitset::VerifyReport(const std::string& mainFile, splitset::Host& host)> verify;
  // Whether a new file can be made in folder (platform::folderWritable).
  std::function<bool(const std::string& folder)> folderWritable;
};
Operations fileOperations();

class WindowModel {
 public:
  // post queues a call on the view's event thread (Worker::Post); the view runs it
  // as it runs an event, an error that escapes it going to the general error report.
  // view outlives the model.
  WindowModel(WindowView& view, Worker::Post post, Operations operations = fileOperations());
  ~WindowModel();
  WindowModel(const WindowModel&) = delete;
  WindowModel& operator=(const WindowModel&) = delete;

  // --- Events. An error that escapes one is for the view's general error report
  // (errorReport).

  // The window's creation: the segment size 1400, then the branding of the program
  // file (applyBranding with its texts, then its banner; a banner that cannot be
  // decoded raises, after the title has been set).
  void create();
  // The trailer's texts: the title, the link caption, the link address, as many as
  // there are.
  void applyBranding(const std::vector<std::string>& fields);
  void setBanner(std::optional<exemod::Picture> banner);

  void chooseMode(Mode mode);
  // The name field's text as the user sees it, as UTF-8.
  void editFileName(const std::string& text);
  // The drop-down's text.
  void editPredefinedText(const std::string& text);
  void tickCustomSize(bool ticked);
  // The size field's text.
  void editCustomSizeText(const std::string& text);

  // A name that came from the file system (a drop, the file dialog, the command
  // line), as bytes: into the field as displayText shows it, "Go !" using the exact
  // bytes as long as the field shows it unchanged; and the mode it calls for: "Join
  // Files" for a main file, one whose first line is the signature whatever its name,
  // else "Split Files". A file that cannot be read goes by its name: "Join Files"
  // for one ending in ".fsm" (in any case).
  void takeChosenFile(const std::string& bytes);

  // The folder the program was started in. A relative name typed in the window is
  // taken from there, or from home when the program was started in programFolder
  // or in "/" (or "" is given), as a desktop launcher does. Until this is called,
  // from the current directory.
  void setStartFolder(const std::string& folder, const std::string& home,
                      const std::string& programFolder);

  // "Go !": while busy, it is "Stop", which asks the operation to stop and reads
  // "Stopping..." until it has (a join may first have to finish writing out what
  // it holds, which takes seconds). Otherwise the size, the name, then a split or
  // a join on the worker, asking before it replaces anything. A split of a main
  // file asks first whether to join it instead (Yes joins it, in "Join Files", No
  // splits it, Cancel does neither). A join whose main file lies in a folder that
  // cannot be written asks where to save the file instead (WindowView::askSaveName,
  // with line 4's name); Cancel writes and says nothing.
  void go();
  // "Verify Set..." once a main file has been chosen: checks its set on the worker.
  void verify(const std::string& mainFile);
  // The user closes the window (Close, the close box, Ctrl+Q, SIGTERM). True when it
  // may close now; while busy the operation is asked to stop as by "Stop" and the
  // window closes once it has (closeWindow), without a box.
  bool closeRequested();
  // The link label: opens linkUrl() in the desktop's browser; nothing without an
  // address (linkUsable).
  void linkClicked() const;
  // How the user's locale groups digits, for the numbers in messages ("3,000,000").
  // Until this is called, as the program's global C++ locale groups them (the "C"
  // locale: not at all); a window passes its toolkit's locale.
  void setDigitGrouping(DigitGrouping grouping) { m_grouping = std::move(grouping); }
  // The clock that times operations (for WindowView::notify); the steady clock until
  // a test gives another.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  void setClock(Clock clock) { m_clock = std::move(clock); }
  const DigitGrouping& digitGrouping() const { return m_grouping; }
  // The segment-size dialog's "OK" with a valid size: it becomes SegmentSizeKB and
  // the custom size, ticked, so that the next "Go !" uses it.
  void useCustomSize(std::int32_t kilobytes);

  // --- State.
  Mode mode() const { return m_mode; }
  // The name field's text, as UTF-8.
  const std::string& fileNameText() const { return m_fileNameText; }
  // The file name "Go !" uses: the exact bytes of a chosen name while the field
  // shows it unchanged, else the field's text.
  std::string fileNameBytes() const;
  const std::string& predefinedText() const { return m_predefinedText; }
  bool customSize() const { return m_customSize; }
  const std::string& customSizeText() const { return m_customSizeText; }
  std::int32_t SegmentSizeKB() const { return m_segmentSizeKB; }
  void setSegmentSizeKB(std::int32_t kilobytes) { m_segmentSizeKB = kilobytes; }
  // What the segment-size dialog shows: SegmentSizeKB within its range.
  std::int32_t segmentSizeShown() const;

  // From the start of a split, a join or a check until its outcome has been shown.
  bool busy() const { return m_busy; }
  Usable usable() const;
  // "&Go !", "&Stop" while an operation runs, and "Stopping..." once it has been
  // asked to stop ("&" marks the letter for Alt). While busy, Alt+G presses the
  // button too, as it started the operation.
  const char* goText() const;
  // Whether the button is "&Stop" and can be pressed.
  bool stopOffered() const { return m_showsBusy && m_stopUsable; }
  // The bar's position, 0 to 100, and whether it shows the figure too.
  int progress() const { return m_progress; }
  bool percentShown() const { return m_percentShown; }
  // The share done that shows outside the window too (the caption, the task bar
  // button or the dock): progress() while percentShown(), else none.
  std::optional<int> shareShown() const {
    return m_percentShown ? std::optional<int>(m_progress) : std::nullopt;
  }

  // The application title (the window caption and the general error report's
  // caption), the link caption and address, and the banner.
  const std::string& title() const { return m_title; }
  // The window caption: the title, preceded while the bar shows the share done by
  // that share, "42% - Dado Dezevira", so that it shows in the task bar too.
  std::string windowTitle() const;
  const std::string& linkCaption() const { return m_linkCaption; }
  const std::string& linkUrl() const { return m_linkUrl; }
  // Whether the link label is a link: only with an address to open. Without one it
  // is a plain label (no hand cursor, no keyboard focus, clicks do nothing).
  bool linkUsable() const { return !m_linkUrl.empty(); }
  const std::optional<exemod::Picture>& banner() const { return m_banner; }

  // The right-click menu's entries; none while busy (they open windows that an
  // operation must not meet).
  std::vector<MenuItem> menu() const;
  // The file dialog's filters for "..." in the current mode, and for "Verify Set...".
  std::vector<FileFilter> browseFilters() const;
  static std::vector<FileFilter> mainFileFilters();
  // Where "Verify Set..."'s file dialog starts: the main file named in the field,
  // in full, when it is one that is there; else "".
  std::string verifyStartFile() const;
  // The box for an error that escaped an event.
  Message errorReport(const std::string& what) const { return generalErrorReport(m_title, what); }
  // The same for the error itself, worded as the front ends word errors (errorMessage).
  Message errorReport(const std::exception& error) const;

 private:
  void runOperation(Worker::Work work, std::function<void()> onSuccess);
  void operationFinished(std::exception_ptr error);
  void setBusy(bool busy);
  void setProgress(int position);
  void setPercentShown(bool shown);
  // "Stop" pressed, or a close asked for, while busy.
  void requestStop();
  void startSplit(const std::string& source, std::int32_t sizeKB);
  void startJoin(const std::string& mainFile, const std::string& outputPath = {});
  // A join of mainFile, asking first when it would replace a file, or where to save
  // it when its folder cannot be written.
  void askAndJoin(const std::string& mainFile);
  // Tells text with details and the folder of file to open, then clears the name.
  void showDone(const char* text, const std::string& details, const std::string& file);
  // Shows an error or an information, unless the window is closing (a close asked
  // for while busy, SIGTERM, SIGHUP): no box may hold that up.
  void tell(Message::Kind kind, const std::string& text, const std::string& details = {},
            std::optional<FolderToOpen> openFolder = std::nullopt);
  bool closing() const;
  // Tells the desktop the outcome of an operation that ran long, when the user
  // works in another window (WindowView::notify).
  void noticeIfLong(const Message& outcome);
  void setFileNameText(std::string text);

  WindowView& m_view;
  Operations m_operations;
  Mode m_mode = Mode::Split;
  std::string m_fileNameText;
  std::string m_exactName;
  std::string m_nameFolder;
  std::string m_homeFolder;
  std::string m_predefinedText;
  bool m_customSize = false;
  std::string m_customSizeText = "1";
  std::int32_t m_segmentSizeKB = 0;
  bool m_busy = false;
  bool m_showsBusy = false;
  bool m_stopUsable = true;
  bool m_closePending = false;
  int m_progress = 0;
  bool m_percentShown = false;
  std::string m_title;
  std::string m_linkCaption;
  std::string m_linkUrl;
  std::optional<exemod::Picture> m_banner;
  DigitGrouping m_grouping;
  Clock m_clock = [] { return std::chrono::steady_clock::now(); };
  // When the step that runs now started (the split or join itself after the looks
  // and the questions before it).
  std::chrono::steady_clock::time_point m_startedAt{};
  std::function<void()> m_onSuccess;
  std::unique_ptr<Worker> m_worker;  // last: it stops before the rest goes
};

}  // namespace frontend
