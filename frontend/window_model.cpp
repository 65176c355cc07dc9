#include "frontend/window_model.h"

#include <locale>
#include <utility>

#include "exemod/branding.h"
#include "frontend/display_text.h"
#include "frontend/error_text.h"
#include "frontend/outcome_texts.h"
#include "frontend/segment_size.h"
#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/file_access.h"
#include "platform/path.h"
#include "platform/stop_signals.h"
#include "splitset/split_set.h"
#include "splitset/verify_set.h"

namespace frontend {

namespace {

constexpr const char* kProgramTitle = "Dado Dezevira";
constexpr const char* kErrorCaption = "Error";
constexpr const char* kInformationCaption = "Information";
constexpr const char* kQuestionCaption = "Confirm";

// folder as fullPath gives it, without a final "/" unless it is "/".
std::string withoutFinalSlash(const std::string& folder) {
  std::string full = platform::fullPath(folder);
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

// When the folder of mainFile cannot be written, the name of the file its join
// rebuilds (line 4), for the save dialog. Nothing when the join goes beside the main
// file as usual: the folder can be written, or the main file names no file that
// can be rebuilt or cannot be read, which the join itself then reports.
std::optional<std::string> nameToSaveElsewhere(
    const std::string& mainFile, const std::function<bool(const std::string&)>& folderWritable) {
  const std::string folder = platform::directoryPart(mainFile);
  if (folderWritable(folder.empty() ? "." : folder)) return std::nullopt;
  std::optional<splitset::SetLocation> set;
  try {
    set = splitset::locateSet(mainFile, nullptr);
  } catch (const platform::Error&) {
    return std::nullopt;
  }
  if (!set) return std::nullopt;
  std::string name = platform::fileNamePart(set->outputPath);
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

Message WindowModel::errorReport(const std::exception& error) const {
  return generalErrorReport(m_title, errorMessage(error));
}

Message generalErrorReport(const std::string& title, const std::string& what) {
  return {Message::Kind::Error, title, errorText(what, ErrorReader::Window), {}};
}

Operations fileOperations() {
  return {[](const std::string& source, std::int32_t sizeKB, splitset::Host& host) {
            return splitset::SplitFile(source, sizeKB, host);
          },
          [](const std::string& mainFile, const std::string& outputPath, splitset::Host& host) {
            return splitset::JoinFile(mainFile, host,
                                      splitset::JoinOptions{.verify = true, .outputPath = outputPath,
                                                            .directory = {}, .checkFreeSpace = true});
          },
          [](const std::string& mainFile, splitset::Host& host) {
            return splitset::VerifySet(mainFile, host);
          },
          [](const std::string& folder) { return platform::folderWritable(folder); }};
}

WindowModel::WindowModel(WindowView& view, Worker::Post post, Operations operations)
    : m_view(view),
      m_operations(std::move(operations)),
      m_predefinedText(kPredefinedSizes[0].text),
      m_title(kProgramTitle),
      m_linkCaption("Visit my website"),
      m_grouping(digitGroupingOf(std::locale())),
      m_worker(std::make_unique<Worker>(
          std::move(post), [this](int position) { setProgress(position); },
          [this](std::exception_ptr error) { operationFinished(std::move(error)); })) {}

WindowModel::~WindowModel() {
  // A running operation stops at its next safe point and cleans up first.
  m_worker.reset();
}

void WindowModel::create() {
  m_segmentSizeKB = kStartSegmentSizeKB;
  applyBranding(exemod::brandingTexts());
  setBanner(exemod::brandingBanner());
}

void WindowModel::applyBranding(const std::vector<std::string>& fields) {
  if (!fields.empty()) {
    m_title = fields[0];
    m_view.changed(Part::Title);
  }
  if (fields.size() >= 3) m_linkUrl = fields[2];
  if (fields.size() >= 2) {
    m_linkCaption = fields[1];
    m_view.changed(Part::LinkCaption);
  }
}

void WindowModel::setBanner(std::optional<exemod::Picture> banner) {
  if (!banner) return;
  m_banner = std::move(banner);
  m_view.changed(Part::Banner);
}

void WindowModel::chooseMode(Mode mode) {
  if (mode == m_mode) return;
  m_mode = mode;
  m_view.changed(Part::Mode);
}

void WindowModel::setFileNameText(std::string text) {
  if (text == m_fileNameText) return;
  m_fileNameText = std::move(text);
  m_view.changed(Part::FileName);
}

void WindowModel::editFileName(const std::string& text) { setFileNameText(text); }

void WindowModel::editPredefinedText(const std::string& text) { m_predefinedText = text; }

void WindowModel::tickCustomSize(bool ticked) {
  if (ticked == m_customSize) return;
  m_customSize = ticked;
  m_view.changed(Part::SegmentSize);
}

void WindowModel::editCustomSizeText(const std::string& text) {
  if (text == m_customSizeText) return;
  m_customSizeText = text;
  m_view.changed(Part::SegmentSize);
}

void WindowModel::takeChosenFile(const std::string& bytes) {
  m_exactName = bytes;
  // Told even when the text stays: the field then shows the chosen name again.
  m_fileNameText = displayText(bytes);
  m_view.changed(Part::FileName);
  // A main file by its content whatever its name; a name that says main file
  // keeps saying so (a damaged one is then told as damaged by the join).
  const bool mainFile = splitset::startsAsMainFile(platform::pathFrom(m_nameFolder, bytes)).value_or(false);
  chooseMode(mainFile || splitset::looksLikeMainFileName(bytes) ? Mode::Join : Mode::Split);
}

std::string WindowModel::fileNameBytes() const {
  return !m_exactName.empty() && m_fileNameText == displayText(m_exactName) ? m_exactName
                                                                           : m_fileNameText;
}

void WindowModel::setStartFolder(const std::string& folder, const std::string& home,
                                 const std::string& programFolder) {
  const std::string start = folder.empty() ? std::string() : withoutFinalSlash(folder);
  const bool launched =
      start.empty() || start == "/" || start == withoutFinalSlash(programFolder);
  m_nameFolder = launched ? home : start;
  m_homeFolder = home;
}

void WindowModel::go() {
  // While an operation runs the button reads "Stop".
  if (m_busy) {
    requestStop();
    return;
  }

  // 1. The size is chosen on every click, whatever the mode and the file name. A
  // custom size that is not a whole number in range would read as 1 KB, and a
  // drop-down text that is none of its entries and no size as people type one
  // names no size at all: a split refuses both rather than cut the file into
  // segments of another size than the one typed. A join has no use for the size and
  // leaves it as it was.
  const bool splitting = m_mode == Mode::Split;
  if (m_customSize) {
    const std::optional<std::int32_t> custom = segmentSizeFromText(m_customSizeText);
    if (!custom && splitting) {
      tell(Message::Kind::Error, kSegmentSizeRangeText);
      return;
    }
    m_segmentSizeKB = custom.value_or(segmentSizeOrMinimum(m_customSizeText));
  } else if (const std::optional<std::int32_t> chosen = dropDownSize(m_predefinedText)) {
    m_segmentSizeKB = *chosen;
  } else if (splitting) {
    tell(Message::Kind::Error, kDropDownSizeText);
    return;
  }

  // 2. The trimmed copy is only a test; the name goes on as typed (or, while the
  // field shows a dropped or picked name unchanged, as that name's own bytes), a
  // relative one taken from the folder the program was started in.
  const std::string typedName = fileNameBytes();
  if (platform::isAllControlOrSpace(typedName)) {
    tell(Message::Kind::Error, "No File Selected!");
    return;
  }
  const std::string fileName = platform::pathFrom(m_nameFolder, typedName);

  // 3. The operation runs on the worker; its outcome comes back later. First a look
  // at what it would replace, off the event thread too (a set may have 100,000
  // segments, on a network disk); the question, if any, comes before it starts. A
  // split also looks at whether the file is a main file, which the user more
  // likely meant to join.
  if (!splitting) {
    askAndJoin(fileName);
    return;
  }
  struct Look {
    bool mainFile = false;
    std::string question;
  };
  auto look = std::make_shared<Look>();
  runOperation(
      [fileName, look, grouping = m_grouping](splitset::Host&) {
        look->mainFile = splitset::startsAsMainFile(fileName).value_or(false);
        look->question = splitReplaceQuestion(fileName, grouping);
      },
      [this, fileName, look, size = m_segmentSizeKB] {
        if (look->mainFile) {
          const Answer answer = m_view.showMessage(
              {Message::Kind::Question, kQuestionCaption, joinInsteadQuestion(fileName), {}, true});
          if (answer == Answer::Yes) {
            chooseMode(Mode::Join);
            askAndJoin(fileName);
            return;
          }
          if (answer != Answer::No) return;
        }
        if (look->question.empty() ||
            m_view.showMessage({Message::Kind::Question, kQuestionCaption, look->question, {}}) ==
                Answer::Yes) {
          startSplit(fileName, size);
        }
      });
}

void WindowModel::askAndJoin(const std::string& mainFile) {
  // A set on a CD or a read-only share cannot be joined beside itself: the user
  // says where the file goes instead, and the save dialog asks before it replaces.
  auto question = std::make_shared<std::string>();
  auto saveName = std::make_shared<std::optional<std::string>>();
  runOperation(
      [mainFile, question, saveName, writable = m_operations.folderWritable,
       grouping = m_grouping](splitset::Host&) {
        *saveName = nameToSaveElsewhere(mainFile, writable);
        if (!*saveName) *question = joinReplaceQuestion(mainFile, grouping);
      },
      [this, mainFile, question, saveName] {
        if (*saveName) {
          const std::optional<std::string> chosen = m_view.askSaveName(m_homeFolder, **saveName);
          if (chosen && !chosen->empty()) startJoin(mainFile, *chosen);
          return;
        }
        if (question->empty() ||
            m_view.showMessage({Message::Kind::Question, kQuestionCaption, *question, {}}) ==
                Answer::Yes) {
          startJoin(mainFile);
        }
      });
}

// What the box says once it is done comes from what the operation reports it
// wrote, not from a look at the disk afterwards.
void WindowModel::startSplit(const std::string& source, std::int32_t sizeKB) {
  auto result = std::make_shared<splitset::SplitResult>();
  runOperation([split = m_operations.split, source, sizeKB, result](splitset::Host& host) {
                 *result = split(source, sizeKB, host);
               },
               [this, result, sizeKB] {
                 showDone(kSplitDone, splitDoneDetails(*result, sizeKB, m_grouping), result->mainFilePath);
               });
}

void WindowModel::startJoin(const std::string& mainFile, const std::string& outputPath) {
  auto result = std::make_shared<splitset::JoinResult>();
  runOperation([join = m_operations.join, mainFile, outputPath, result](splitset::Host& host) {
                 *result = join(mainFile, outputPath, host);
               },
               [this, result] {
                 showDone(kJoinDone, joinDoneDetails(*result, m_grouping), result->outputPath);
               });
}

void WindowModel::verify(const std::string& mainFile) {
  auto report = std::make_shared<splitset::VerifyReport>();
  runOperation(
      [check = m_operations.verify, mainFile, report](splitset::Host& host) {
        *report = check(mainFile, host);
      },
      [this, report] {
        setProgress(100);
        const VerifyReportText shown = verifyReportText(*report, m_grouping);
        tell(shown.intact ? Message::Kind::Information : Message::Kind::Error, shown.text);
        setProgress(0);
      });
}

void WindowModel::showDone(const char* text, const std::string& details, const std::string& file) {
  const std::string written = platform::fullPath(file);
  tell(Message::Kind::Information, text, details,
       FolderToOpen{folderText(platform::directoryPart(written)), written});
  m_exactName.clear();
  setFileNameText({});
  setProgress(0);
}

void WindowModel::runOperation(Worker::Work work, std::function<void()> onSuccess) {
  m_onSuccess = std::move(onSuccess);
  m_startedAt = m_clock();  // a step after a question is timed from the answer
  m_worker->start(std::move(work));
  setBusy(true);
  m_busy = true;
}

void WindowModel::operationFinished(std::exception_ptr error) {
  // However the outcome is told (a failure escapes to the general report), the
  // window is usable again afterwards, or closes when that was asked for.
  setBusy(false);  // it is over: the window says so while the outcome is shown
  struct EndScope {
    WindowModel* model;
    ~EndScope() {
      if (model->m_worker->running()) return;  // the outcome started the next step
      model->setPercentShown(false);
      model->m_busy = false;
      model->m_view.changed(Part::Busy);
      if (model->m_closePending) {
        model->m_closePending = false;
        model->m_view.closeWindow();
      }
      model->m_view.outcomeTold();
    }
  } end{this};
  const std::function<void()> onSuccess = std::exchange(m_onSuccess, nullptr);
  if (closing()) return;
  if (!error) {
    onSuccess();
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const splitset::Interrupted&) {
    if (!m_worker->stopAsked()) throw;
    setProgress(0);
    tell(Message::Kind::Information, "Stopped.");
  } catch (const splitset::RefusedError& refused) {
    // The text stays the one the user knows; the details say why, and of which
    // file: a source another program holds, a folder that takes no new file, a name
    // from the save dialog that the file cannot take (the main file, a segment).
    tell(Message::Kind::Error, refusalText(refused.refusal()), fileErrorDetails(refused));
  } catch (const splitset::DamagedSegmentError& damaged) {
    tell(Message::Kind::Error, damagedJoinText(damaged));
  } catch (const splitset::NotEnoughSpaceError& noSpace) {
    tell(Message::Kind::Error, errorText(notEnoughSpaceText(noSpace), ErrorReader::Window));
  } catch (const std::exception& other) {
    noticeIfLong(errorReport(other));  // the general error report shows it
    throw;
  }
}

// The end of a long operation is told on the desktop too when the user works in
// another window meanwhile, so that they need not keep looking at this one.
void WindowModel::noticeIfLong(const Message& outcome) {
  if (!m_busy || m_clock() - m_startedAt <= kNoticeAfter || m_view.windowActive()) return;
  m_view.notify({m_title, outcome.details.empty() ? outcome.text : outcome.text + "\n" + outcome.details,
                 outcome.kind == Message::Kind::Error});
}

void WindowModel::setBusy(bool busy) {
  m_showsBusy = busy;
  m_stopUsable = true;
  // The share done, as a figure too, until the outcome has been told.
  if (busy) setPercentShown(true);
  m_view.changed(Part::Busy);
}

void WindowModel::requestStop() {
  m_worker->requestStop();
  // Said at once: what the operation holds may take seconds to be written out
  // before it stops, and the button can do nothing more until then.
  m_stopUsable = false;
  m_view.changed(Part::Busy);
}

void WindowModel::setProgress(int position) {
  if (position == m_progress) return;
  m_progress = position;
  m_view.changed(Part::Progress);
  if (m_percentShown) m_view.changed(Part::Title);
}

void WindowModel::setPercentShown(bool shown) {
  if (shown == m_percentShown) return;
  m_percentShown = shown;
  m_view.changed(Part::Title);
}

std::string WindowModel::windowTitle() const {
  const std::optional<int> share = shareShown();
  if (!share) return m_title;
  return std::to_string(*share) + "% - " + m_title;
}

Usable WindowModel::usable() const {
  // What cannot be used while an operation runs is disabled, so the user sees that
  // it is busy; Close and the link stay, and "Go !" becomes "Stop".
  Usable u;
  u.mode = u.fileName = u.browse = u.segmentSizes = u.help = !m_showsBusy;
  u.drops = !m_showsBusy && !m_busy;
  u.predefined = !m_customSize;
  u.custom = m_customSize;
  u.go = m_stopUsable;
  return u;
}

const char* WindowModel::goText() const {
  if (!m_showsBusy) return "&Go !";
  return stopOffered() ? "&Stop" : "Stopping...";
}

bool WindowModel::closing() const {
  return m_closePending || platform::stopSignal() != platform::StopSignal::None;
}

void WindowModel::tell(Message::Kind kind, const std::string& text, const std::string& details,
                       std::optional<FolderToOpen> openFolder) {
  if (closing()) return;
  Message message{kind, kind == Message::Kind::Error ? kErrorCaption : kInformationCaption, text,
                  details, false, std::move(openFolder)};
  noticeIfLong(message);
  m_view.showMessage(message);
}

bool WindowModel::closeRequested() {
  // Close, the close box and SIGTERM stop a running operation the way Stop does;
  // the window closes once it has stopped and cleaned up.
  if (!m_busy) return true;
  m_closePending = true;
  requestStop();
  return false;
}

// Hands the address to the desktop's URL opener as it is. Without an address (a
// program that is not branded) the label is no link and there is nothing to open.
// Whether the opener starts is not looked at.
void WindowModel::linkClicked() const {
  if (!linkUsable()) return;
  exemod::openLink(m_linkUrl);
}

void WindowModel::useCustomSize(std::int32_t kilobytes) {
  m_segmentSizeKB = kilobytes;
  m_customSizeText = std::to_string(clampSegmentSize(kilobytes));
  m_customSize = true;
  m_view.changed(Part::SegmentSize);
}

std::int32_t WindowModel::segmentSizeShown() const { return clampSegmentSize(m_segmentSizeKB); }

std::vector<MenuItem> WindowModel::menu() const {
  if (m_busy) return {};
  return {{MenuEntry::About, "About..."},
          {MenuEntry::SegmentSize, "Segment Size..."},
          {MenuEntry::VerifySet, "Verify Set..."}};
}

std::vector<FileFilter> WindowModel::browseFilters() const {
  if (m_mode == Mode::Split) {
    return {{"All Files (*.*)", "*.*"}, {"Programs (*.exe)", "*.exe"}, {"Zip Files (*.zip)", "*.zip"}};
  }
  return mainFileFilters();
}

std::vector<FileFilter> WindowModel::mainFileFilters() {
  return {{"File Split Main (*.fsm)", "*.fsm"}};
}

std::string WindowModel::verifyStartFile() const {
  // The set named in the field, if it is a main file that is there: the dialog
  // starts in its folder with it selected.
  const std::string typed = fileNameBytes();
  if (platform::isAllControlOrSpace(typed)) return {};
  const std::string named = platform::pathFrom(m_nameFolder, typed);
  const std::optional<platform::FileFacts> facts = platform::fileFacts(named, platform::Links::NoFollow);
  if (!splitset::looksLikeMainFileName(named) || !facts || facts->kind == platform::FileKind::Directory) {
    return {};
  }
  return platform::fullPath(named);
}

}  // namespace frontend
