#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "frontend/display_text.h"
#include "frontend/outcome_texts.h"
#include "frontend/segment_size.h"
#include "frontend/window_model.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "splitset/progress.h"
#include "splitset/split_set.h"
#include "tests/splitset/test_support.h"

namespace frontend {
// Has to stand in namespace frontend: googletest finds PrintTo by argument-dependent lookup, so
// from the unnamed namespace below it would not be picked up and a failed comparison would print
// raw bytes. The kind appears as its number.
void PrintTo(const Message& m, std::ostream* os) {
  *os << "{kind " << static_cast<int>(m.kind) << ", \"" << m.caption << "\", \"" << m.text
      << "\", \"" << m.details << "\"";
  // The folder is printed only when there is one, so a message that lacks it and one that has it
  // with empty names read differently in a failure.
  if (m.openFolder) *os << ", open \"" << m.openFolder->folder << "\" at \"" << m.openFolder->file << "\"";
  *os << "}";
}
}  // namespace frontend

namespace {

using frontend::Answer;
using frontend::Message;
using frontend::Mode;
using frontend::Part;
using frontend::WindowModel;
using Kind = frontend::Message::Kind;

// For errors the model foresees, which carry the caption "Error". A general error has the window's
// title as its caption instead, so the tests spell that message out themselves.
Message error(const std::string& text, const std::string& details = {}) {
  return {Kind::Error, "Error", text, details};
}
// Leaves details and folder empty. A test that checks those fills them in afterwards; the others
// pass what go() returned through withoutDetails() first.
Message information(const std::string& text) { return {Kind::Information, "Information", text, {}}; }

// The messages as they read without their details and folder, for a test about
// something else.
std::vector<Message> withoutDetails(std::vector<Message> messages) {
  // Works on the function's own copy, so a caller that passes a named vector, as the replace tests
  // do, can still look at the details afterwards.
  for (Message& m : messages) {
    m.details.clear();
    m.openFolder.reset();
  }
  return messages;
}


// The event thread of the tests: the calls the worker posts, run on the test's own
// thread when it waits for them.
class EventLoop {
 public:
  // The function returned holds a pointer to this loop, so the loop must outlive whatever keeps
  // it. It is called from the worker's thread while runUntil() runs on the test's, which is why
  // both touch the queue only under m_mutex.
  frontend::Worker::Post post() {
    return [this](std::function<void()> call) {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_calls.push_back(std::move(call));
      m_posted.notify_one();
    };
  }

  // Runs posted calls until done() holds; false after 30 s without. A call that
  // raises goes to onError, as a window's general error report takes it.
  bool runUntil(const std::function<bool()>& done) {
    // One deadline covers the whole wait and does not start again with each call. A steady clock
    // keeps a change of the system time from shortening or stretching it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // done() is asked before each call is taken, so the loop stops right after the call that makes
    // it true and leaves later ones queued for the next wait. That is how a test can halt at 50
    // percent with the operation still running: the calls that end it are not run until the test
    // waits again.
    while (!done()) {
      std::function<void()> call;
      {
        // The lock covers only taking the call out, and the block ends before the call runs. A
        // call run under the lock would hold up the worker's next post, and would deadlock if it
        // posted something itself.
        std::unique_lock<std::mutex> lock(m_mutex);
        // With a predicate, wait_until returns whether the queue has something, even at the
        // deadline. So the wait gives up only when the time is over and nothing is queued; a call
        // that is already there is still run.
        if (!m_posted.wait_until(lock, deadline, [this] { return !m_calls.empty(); })) return false;
        call = std::move(m_calls.front());
        m_calls.pop_front();
      }
      // What derives from std::exception is caught and the loop goes on with the next call. With
      // no onError set it is dropped; an exception of another type leaves runUntil() and fails the
      // test.
      try {
        call();
      } catch (const std::exception& e) {
        if (onError) onError(e);
      }
    }
    return true;
  }

  // makeModel() sets this to record the model's errorReport() among the view's messages, so a
  // general error is compared in the same way as a box.
  std::function<void(const std::exception&)> onError;

 private:
  // Guards m_calls, which the worker's thread fills and the test's thread empties. onError needs
  // no lock, since it is set and called on the test's thread alone.
  std::mutex m_mutex;
  std::condition_variable m_posted;
  // First in, first out: the model must see the worker's reports in the order they were made, such
  // as progress before the outcome.
  std::deque<std::function<void()>> m_calls;
};

// A window that records what the model asks of it; a question is answered from
// answers, else with no.
class RecordingView : public frontend::WindowView {
 public:
  // Records the box together with the progress at that moment. The bar goes back to 0 once the
  // outcome is told, so a test that read progress() after go() could no longer tell whether the
  // bar was full behind the box.
  Answer showMessage(const Message& message) override {
    messages.push_back(message);
    progressAtMessage.push_back(model->progress());
    // Only a question uses up an answer. Error and information boxes return Ok and leave the queue
    // alone, so answers lists just the replies to questions, in the order they are asked.
    if (message.kind != Kind::Question) return Answer::Ok;
    // Runs before the answer is chosen, while the box would be open. The desktop notice test moves
    // its clock here, as time the user spends thinking.
    if (onQuestion) onQuestion();
    // With no answer prepared a question gets No, so a replace question the test did not expect
    // leaves the existing files as they are, and shows up as an extra message.
    if (answers.empty()) return Answer::No;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Reads the new value from the model at the moment it is told of the change, as a window would
  // when it draws. The recorded lists are right only if the model updates its state before it
  // calls changed(), and they keep the order in which that happened.
  void changed(Part part) override {
    if (part == Part::Progress) positions.push_back(model->progress());
    if (part == Part::Title) titles.push_back(model->windowTitle());
    if (part == Part::Busy) goTexts.push_back(model->goText());
    if (part == Part::LinkCaption) linkUsable.push_back(model->linkUsable());
  }
  // Asks the model again whether it may close, as a window does when told to close. closed becomes
  // true only if the model agrees by then, so a model that called this while still refusing to
  // close would be noticed.
  void closeWindow() override {
    ++closeCalls;
    closed = model->closeRequested();
  }
  // Counts the operations whose end has been told. The count rises even when no box was shown, as
  // after a cancelled save dialog or a close, so waiting for it works where waiting for a message
  // would not.
  void outcomeTold() override { ++ended; }
  // Records the proposal and gives the prepared name back. An empty optional stands for the dialog
  // being cancelled.
  std::optional<std::string> askSaveName(const std::string& startFolder,
                                         const std::string& name) override {
    saveAsked.push_back(startFolder + " | " + name);
    return saveAnswer;
  }
  bool windowActive() const override { return active; }
  void notify(const frontend::Notice& notice) override { notices.push_back(notice); }

  // Not owned. makeModel() points it at each new model, and it must be set before the model first
  // reports a change, because changed() and showMessage() read through it.
  WindowModel* model = nullptr;
  std::vector<Message> messages;
  // One entry for each showMessage() call. go() empties messages but not this list, and a general
  // error recorded through onError adds no entry here, so a test that compares it after a second
  // operation clears it first.
  std::vector<int> progressAtMessage;
  // Taken from the front. Answers that no question used stay for the next go() unless the test
  // assigns a new list.
  std::deque<Answer> answers;
  // Gathers over the whole test, since go() does not clear it. A test that compares the full list
  // therefore runs just one operation before it looks.
  std::vector<int> positions;
  // What the view was told, as it would draw it.
  std::vector<std::string> titles;
  std::vector<std::string> goTexts;
  std::vector<bool> linkUsable;
  int closeCalls = 0;
  bool closed = false;
  int ended = 0;
  // True by default, so the model believes the user is watching and tells nothing on the desktop
  // unless a test turns this off.
  bool active = true;
  std::vector<frontend::Notice> notices;
  std::function<void()> onQuestion;
  // Each save dialog asked for, as "<start folder> | <name>", and its answer.
  std::vector<std::string> saveAsked;
  // Empty by default, which cancels the dialog. It is kept between calls, so the same name is
  // given again until the test changes it.
  std::optional<std::string> saveAnswer;
};

// Gives each test a temporary folder, an event loop, a recording view and a model over the real
// file operations. Names passed to writeFile(), readFile() and exists() are taken inside that
// folder, while path() gives the full name that the model's fields need.
class WindowModelTest : public splitset_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    makeModel(frontend::fileOperations());
  }

  void makeModel(frontend::Operations operations) {
    // The old model is destroyed before the new one is built. Assigning alone would build the new
    // one first, and for a moment two models would share one view and one loop.
    model.reset();
    model = std::make_unique<WindowModel>(view, loop.post(), std::move(operations));
    // Has to come before applyBranding(), which reports changes to the view, and the view reads
    // them back through this pointer.
    view.model = model.get();
    // Captures the fixture and not the model, so the report comes from whichever model is current
    // when the exception arrives, with that model's title as its caption.
    loop.onError = [this](const std::exception& e) { view.messages.push_back(model->errorReport(e)); };
    // Empty branding and the start size put the model where create() puts a fresh one, with the
    // title "Dado Dezevira" and 1400 KB, without calling create() itself.
    model->applyBranding({});
    model->setSegmentSizeKB(frontend::kStartSegmentSizeKB);
  }

  // "Go !", then the outcome: the messages shown meanwhile.
  std::vector<Message> go() {
    // Taken before the click, so that the wait below is for this operation's end and not for one
    // counted earlier in the same test.
    const int ended = view.ended;
    view.messages.clear();
    model->go();
    // A click that is refused at once, for example because no file is named, or declined at a
    // question never makes the model busy. Its messages are already recorded and no end will be
    // counted, so waiting would only run into the 30 s limit.
    if (model->busy()) {
      // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so
      // cannot be used in a function that returns the messages.
      EXPECT_TRUE(loop.runUntil([&] { return view.ended > ended; }));
    }
    EXPECT_FALSE(model->busy());
    return view.messages;
  }

  // Ticks the box and types the text. From then on the drop-down does not count, and the tick
  // stays for every later go() on the same model.
  void customSize(const std::string& text) {
    model->tickCustomSize(true);
    model->editCustomSizeText(text);
  }

  // The order of these three members matters. They are destroyed from the last to the first, so
  // the model goes while the loop it posts to and the view it reports to still exist.
  EventLoop loop;
  RecordingView view;
  std::unique_ptr<WindowModel> model;  // after the loop, which its worker posts to
};

// The name typed is blank in each case, so no operation ever starts and the only things to see are
// the message and the size. In "Split Files" a bad size is refused before the name is looked at;
// in "Join Files", which needs no size, the missing name is reported instead.
TEST_F(WindowModelTest, GoChoosesTheSizeOnEveryClickAndRefusesOneThatIsNone) {
  const std::string range = frontend::kSegmentSizeRangeText;
  const std::string noSize = frontend::kDropDownSizeText;
  const std::string noFile = "No File Selected!";
  // Bare units count in steps of 1024: "1.5 gb" is 1.5 * 1024 * 1024 = 1572864 KB, and "1000 GB"
  // is 1048576000 KB, above the limit of 1000000000. A listed label has its own size and must
  // match exactly: the floppy entry is 1400 KB, not 1.4 * 1024, and the same label in another case
  // or with a trailing blank is no size.
  const struct {
    const char* name;
    Mode mode;
    std::optional<std::string> custom;  // ticked with this text, else the drop-down
    std::string dropDown;
    std::string shown;
    // A join takes what it can from the custom field: "0" and "1.5" both end as 1 KB, whereas a
    // split refuses them and leaves the size as it was. A drop-down text that means nothing leaves
    // it alone in both modes.
    std::int32_t size;  // SegmentSizeKB afterwards, 777 before
  } cases[] = {
      {"1.4 MB", Mode::Split, {}, "1.4 MB - Floppy Disk", noFile, 1400},
      {"2.8 MB", Mode::Split, {}, "2.8 MB - Common Email Size", noFile, 2800},
      {"5 MB", Mode::Split, {}, "5 MB - Good Email Size", noFile, 5120},
      {"10 MB", Mode::Join, {}, "10 MB - Good For Large Files", noFile, 10240},
      {"CD", Mode::Split, {}, "700 MB - CD", noFile, 716800},
      {"FAT32", Mode::Split, {}, "4 GB - FAT32 Limit", noFile, 4194303},
      {"DVD", Mode::Split, {}, "4.7 GB - DVD", noFile, 4587520},
      {"typed KB, split", Mode::Split, {}, "5000", noFile, 5000},
      {"typed GB, split", Mode::Split, {}, "1.5 gb", noFile, 1572864},
      {"typed size, join", Mode::Join, {}, "3 MB", noFile, 3072},
      {"other case, split", Mode::Split, {}, "5 mb - good email size", noSize, 777},
      {"trailing blank, split", Mode::Split, {}, "5 MB - Good Email Size ", noSize, 777},
      {"decimal KB, split", Mode::Split, {}, "5000.5", noSize, 777},
      {"0, split", Mode::Split, {}, "0 MB", noSize, 777},
      {"too large, split", Mode::Split, {}, "1000 GB", noSize, 777},
      {"typed text, join", Mode::Join, {}, "three MB", noFile, 777},
      {"custom 2000", Mode::Split, "2000", "1.4 MB - Floppy Disk", noFile, 2000},
      {"custom with a sign", Mode::Split, "+12", "", noFile, 12},
      {"custom top of range", Mode::Split, "1000000000", "", noFile, 1'000'000'000},
      {"custom above range, split", Mode::Split, "1000000001", "", range, 777},
      {"custom 0, split", Mode::Split, "0", "", range, 777},
      {"custom -5, split", Mode::Split, "-5", "", range, 777},
      {"custom decimal, split", Mode::Split, "1.5", "", range, 777},
      {"custom empty, split", Mode::Split, "", "", range, 777},
      {"custom 0, join", Mode::Join, "0", "", noFile, 1},
      {"custom decimal, join", Mode::Join, "1.5", "", noFile, 1},
      {"custom 3000, join", Mode::Join, "3000", "", noFile, 3000},
  };
  for (const auto& c : cases) {
    // A new model for each case, since a tick on the custom size would otherwise carry over and
    // the next drop-down text would be ignored.
    makeModel(frontend::fileOperations());
    // No text in the table stands for 777, so finding it afterwards means that the click did not
    // set a size.
    model->setSegmentSizeKB(777);
    model->chooseMode(c.mode);
    model->editPredefinedText(c.dropDown);
    if (c.custom) customSize(*c.custom);
    model->editFileName(" \t ");
    EXPECT_EQ(go(), std::vector<Message>{error(c.shown)}) << c.name;
    EXPECT_EQ(model->SegmentSizeKB(), c.size) << c.name;
    EXPECT_EQ(model->segmentSizeShown(), c.size) << c.name;  // what the dialog shows next
  }
}

// Control characters count as blank too, not just spaces, tabs and line ends. The list of
// positions is still empty after each click because the bar never moved, which shows that the
// worker was not started.
TEST_F(WindowModelTest, AnEmptyOrBlankNameIsNoFile) {
  for (const char* name : {"", " ", "\t\r\n ", "\x01\x1f"}) {
    model->editFileName(name);
    EXPECT_EQ(go(), std::vector<Message>{error("No File Selected!")}) << '"' << name << '"';
    EXPECT_EQ(view.positions, std::vector<int>{}) << "nothing ran";
  }
}

// Splits 3000 bytes at 1 KB, then joins the set again. Over the split the bar goes to 34 (1024 of
// 3000), 68 (2048 of 3000) and 100, and back to 0 only after the box, which is why the box itself
// saw 100.
TEST_F(WindowModelTest, SplitAndJoinRunOnTheWorkerAndTellTheOutcome) {
  writeFile("data.bin", splitset_test::patternBytes(3000));
  // The bare name typed below is found through the first folder given here, the one the program
  // was started in.
  model->setStartFolder(dir(), dir() + "elsewhere", "/opt/program");
  customSize("1");
  model->editFileName("data.bin");
  // dir() ends in a separator, but the messages name a folder without one, so the last character
  // is cut off.
  const std::string folder = dir().substr(0, dir().size() - 1);
  Message done = information("Done!!");
  done.details = "data.bin: 3 segments of 1 KB, data.bin.sha256sums and data.bin.fsm in " + folder;
  // The folder is opened at the file the user needs next: the main file after a split, the joined
  // file after a join.
  done.openFolder = frontend::FolderToOpen{folder, path("data.bin.fsm")};
  EXPECT_EQ(go(), std::vector<Message>{done});
  EXPECT_EQ(view.progressAtMessage, std::vector<int>{100});
  EXPECT_EQ(view.positions, (std::vector<int>{34, 68, 100, 0}));  // 1024 of 3000 bytes...
  EXPECT_EQ(model->fileNameText(), "");
  EXPECT_TRUE(exists("data.bin.3.fss"));
  EXPECT_TRUE(exists("data.bin.fsm"));

  // Kept in memory and then deleted from disk. The join has to make the file anew for the
  // comparison to mean anything, and with no file in its way it asks no question.
  const std::string whole = readFile("data.bin");
  ASSERT_EQ(std::remove(path("data.bin").c_str()), 0);
  model->chooseMode(Mode::Join);
  model->editFileName(path("data.bin.fsm"));
  // go() does not empty this list, so the split's 100 would still stand before the join's.
  view.progressAtMessage.clear();
  Message complete = information("Complete!");
  // 3000 bytes are 3000 / 1024 = 2.93 KB, shown with one decimal.
  complete.details = "data.bin, 2.9 KB, in " + folder;
  complete.openFolder = frontend::FolderToOpen{folder, path("data.bin")};
  EXPECT_EQ(go(), std::vector<Message>{complete});
  EXPECT_EQ(view.progressAtMessage, std::vector<int>{100});
  EXPECT_EQ(readFile("data.bin"), whole);
  EXPECT_EQ(model->fileNameText(), "");
  EXPECT_EQ(model->progress(), 0);
}

// A bare name is looked up in the folder the program was started in, unless that is the program's
// own folder, the root or unknown; then the home folder is used. A final slash makes no
// difference.
TEST_F(WindowModelTest, ARelativeNameIsTakenFromTheStartFolderOrHome) {
  const std::string home = dir() + "home";
  const std::string program = dir() + "program";
  const std::string started = dir() + "started";
  for (const std::string& folder : {home, program, started}) {
    ASSERT_FALSE(platform::fileFacts(folder, platform::Links::NoFollow).has_value());
    std::filesystem::create_directory(splitset_test::fsPath(folder));
  }
  const struct {
    std::string startFolder;
    std::string takenFrom;
  } cases[] = {
      {started, started}, {started + "/", started}, {program, home},
      {program + "/", home}, {"/", home},           {"", home},
  };
  for (const auto& c : cases) {
    // Both folders are emptied for each case, so a file left by the one before cannot be found in
    // the wrong place and let the case pass.
    for (const std::string& folder : {home, started}) {
      std::filesystem::remove_all(splitset_test::fsPath(folder));
      std::filesystem::create_directory(splitset_test::fsPath(folder));
    }
    // writeFile() wants a name inside the temporary folder, so the leading dir() is cut from the
    // full path. The file exists in the expected folder alone: looked up anywhere else, the split
    // would be refused instead of ending in "Done!!".
    writeFile(c.takenFrom.substr(dir().size()) + "/typed.bin", "abc");
    model->setStartFolder(c.startFolder, home, program);
    customSize("1");
    model->editFileName("typed.bin");
    EXPECT_EQ(withoutDetails(go()), std::vector<Message>{information("Done!!")}) << c.startFolder;
    EXPECT_TRUE(exists(c.takenFrom.substr(dir().size()) + "/typed.bin.fsm")) << c.startFolder;
  }
}

// Each refusal is checked on the files themselves: the existing one gets a text that no operation
// would write, and after No that text must still be there.
TEST_F(WindowModelTest, ASplitOrJoinAsksBeforeItReplaces) {
  writeFile("data.bin", "some bytes");
  customSize("1");
  model->editFileName(path("data.bin"));
  ASSERT_EQ(withoutDetails(go()), std::vector<Message>{information("Done!!")});
  writeFile("data.bin.fsm", "left alone?");

  // No: nothing happens, the name stays.
  model->editFileName(path("data.bin"));
  // After a No the name stays in the field, so the next go() below repeats the same split without
  // typing it again.
  view.answers = {Answer::No};
  const std::vector<Message> asked = go();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, Kind::Question);
  EXPECT_EQ(asked[0].caption, "Confirm");
  EXPECT_EQ(asked[0].text, frontend::splitReplaceQuestion(path("data.bin")));
  // The expected text comes from the same function that the model may use, so two empty texts
  // would compare equal. This rules that out.
  EXPECT_FALSE(asked[0].text.empty());
  EXPECT_EQ(readFile("data.bin.fsm"), "left alone?");
  EXPECT_EQ(model->fileNameText(), path("data.bin"));

  // Yes: the split runs.
  view.answers = {Answer::Yes};
  const std::vector<Message> replaced = go();
  // The question is recorded as well as the outcome, so a split that was agreed to shows two
  // messages.
  ASSERT_EQ(replaced.size(), 2u);
  EXPECT_EQ(withoutDetails(replaced)[1], information("Done!!"));
  EXPECT_NE(readFile("data.bin.fsm"), "left alone?");

  // A join over a newer file of that name asks too.
  writeFile("data.bin", "newer and of another size");
  // The join is asked for by its main file, but what it would replace is data.bin, whose size no
  // longer matches the set.
  model->chooseMode(Mode::Join);
  model->editFileName(path("data.bin.fsm"));
  view.answers = {Answer::No};
  const std::vector<Message> joinAsked = go();
  ASSERT_EQ(joinAsked.size(), 1u);
  EXPECT_EQ(joinAsked[0].kind, Kind::Question);
  EXPECT_EQ(joinAsked[0].text, frontend::joinReplaceQuestion(path("data.bin.fsm")));
  EXPECT_EQ(readFile("data.bin"), "newer and of another size");
}

// A file that begins as a main file is one whatever its name; any other goes by
// its name (a .fsm file that does not begin so is a damaged main file).
TEST_F(WindowModelTest, AChosenFileSetsTheModeByWhatItIs) {
  // This name has no .fsm ending, so only its contents can make it a main file. The next one shows
  // that the first line is matched without regard to case and with a plain line feed, while
  // notes.fsm goes by its name although its text is no main file.
  writeFile("h.bin main", splitset::mainFileText("h.bin", 2));
  writeFile("shouting", "DADO DEZEVIRA\n");
  writeFile("notes.fsm", "Dado, the plan\r\n");
  writeFile("movie.avi", "RIFF");
  const struct {
    std::string name;
    Mode mode;
  } cases[] = {
      {path("h.bin main"), Mode::Join}, {path("shouting"), Mode::Join},
      {path("notes.fsm"), Mode::Join},  {path("movie.avi"), Mode::Split},
      {path("gone.FSM"), Mode::Join},   {path("gone.bin"), Mode::Split},
      {path("folder.fsm"), Mode::Join},
  };
  // A folder of that name has no first line to read, so here too the name decides.
  std::filesystem::create_directory(splitset_test::fsPath(path("folder.fsm")));
  for (const auto& c : cases) {
    // Starts from the opposite mode, so a takeChosenFile() that changed nothing would fail the
    // case.
    model->chooseMode(c.mode == Mode::Join ? Mode::Split : Mode::Join);
    model->takeChosenFile(c.name);
    EXPECT_EQ(model->mode(), c.mode) << c.name;
  }
  // A relative name is looked at where a typed one would be taken from.
  model->setStartFolder(dir(), "/home/nobody", "/opt/program");
  // The mode is already "Join Files" from the last case, yet the check still says something:
  // looked for in the wrong folder, the file would not be found, and its name without .fsm would
  // switch the mode to "Split Files".
  model->takeChosenFile("h.bin main");
  EXPECT_EQ(model->mode(), Mode::Join);
}

// "Go !" in "Split Files" on a main file asks whether to join it instead.
TEST_F(WindowModelTest, SplittingAMainFileAsksToJoinItInstead) {
  // Makes a real set and then gives its main file a name that does not end in .fsm, so the
  // question can only come from what the file contains. The three answers Cancel, Yes and No are
  // then tried on the same file.
  writeFile("h.bin", "the whole file");
  customSize("1");
  model->editFileName(path("h.bin"));
  ASSERT_EQ(withoutDetails(go()), std::vector<Message>{information("Done!!")});
  ASSERT_EQ(std::rename(path("h.bin.fsm").c_str(), path("h.bin main").c_str()), 0);
  // The names in the folder before the first try; after Cancel the listing must be the same.
  const std::set<std::string> before = listing();
  const Message joinInstead{Kind::Question, "Confirm",
                            "\"" + path("h.bin main") +
                                "\" is the main file of a set. Join it instead?",
                            {}, true};

  // Cancel: nothing happens.
  model->chooseMode(Mode::Split);
  model->editFileName(path("h.bin main"));
  view.answers = {Answer::Cancel};
  EXPECT_EQ(go(), std::vector<Message>{joinInstead});
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(model->mode(), Mode::Split);
  EXPECT_EQ(model->fileNameText(), path("h.bin main"));

  // Yes: joined, in "Join Files", asking first about the file it replaces.
  writeFile("h.bin", "a newer file of another size");
  // Two questions follow each other: whether to join instead, and whether to replace the newer
  // h.bin. The name and "Split Files" are still set from the cancelled try, so go() needs nothing
  // typed.
  view.answers = {Answer::Yes, Answer::Yes};
  const std::vector<Message> joined = go();
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined[0], joinInstead);
  EXPECT_EQ(joined[1].text, frontend::joinReplaceQuestion(path("h.bin main")));
  EXPECT_EQ(withoutDetails(joined)[2], information("Complete!"));
  EXPECT_EQ(readFile("h.bin"), "the whole file");
  EXPECT_EQ(model->mode(), Mode::Join);

  // No: split as asked.
  model->chooseMode(Mode::Split);
  model->editFileName(path("h.bin main"));
  // No means that a split was really wanted, so the main file is treated like any other. It is
  // smaller than 1 KB and fits one segment, whose bytes therefore equal the whole file.
  view.answers = {Answer::No};
  EXPECT_EQ(withoutDetails(go()), (std::vector<Message>{joinInstead, information("Done!!")}));
  EXPECT_EQ(model->mode(), Mode::Split);
  EXPECT_EQ(readFile("h.bin main.1.fss"), readFile("h.bin main"));
  EXPECT_TRUE(exists("h.bin main.fsm"));

  // In "Join Files" a main file is joined without that question.
  ASSERT_EQ(std::remove(path("h.bin").c_str()), 0);
  // h.bin was removed just before, so there is nothing to replace and the outcome must be the only
  // message.
  model->chooseMode(Mode::Join);
  model->editFileName(path("h.bin main"));
  EXPECT_EQ(withoutDetails(go()), std::vector<Message>{information("Complete!")});
}

// None of the names in the table needs to exist, so the ending alone decides. It is matched
// without regard to case, needs its dot and must come last: "fsm" and "set.fsm.bak" are split.
TEST_F(WindowModelTest, AChosenFileSetsTheModeAndKeepsItsExactBytes) {
  const struct {
    const char* name;
    Mode mode;
  } cases[] = {
      {"/data/set.bin.fsm", Mode::Join}, {"/data/SET.BIN.FSM", Mode::Join},
      {"/data/set.Fsm", Mode::Join},     {"/data/set.bin.1.fss", Mode::Split},
      {"/data/fsm", Mode::Split},        {"/data/set.fsm.bak", Mode::Split},
  };
  for (const auto& c : cases) {
    model->chooseMode(c.mode == Mode::Join ? Mode::Split : Mode::Join);
    model->takeChosenFile(c.name);
    EXPECT_EQ(model->mode(), c.mode) << c.name;
    EXPECT_EQ(model->fileNameText(), c.name);
  }

  // A name that is not UTF-8 shows escaped; "Go !" uses its bytes while the field
  // shows it unchanged.
  const std::string latin1 = "/data/caf\xE9 \xE2\x80\xAEgpj.exe";
  // The bytes hold a lone E9, which is not valid UTF-8, and E2 80 AE, the right-to-left override
  // U+202E. The field shows both as escapes, so from here on the shown text and the real name
  // differ.
  model->takeChosenFile(latin1);
  EXPECT_EQ(model->fileNameText(), "/data/caf\\xE9 \\u202Egpj.exe");
  EXPECT_EQ(model->fileNameBytes(), latin1);
  // Once the text is edited it is what the user typed, and the backslashes are taken literally.
  // Restoring the exact text shown brings the original bytes back, so the model must keep the
  // chosen name beside the text it displayed for it.
  model->editFileName("/data/caf\\xE9 \\u202Egpj.ex");
  EXPECT_EQ(model->fileNameBytes(), "/data/caf\\xE9 \\u202Egpj.ex");
  model->editFileName("/data/caf\\xE9 \\u202Egpj.exe");
  EXPECT_EQ(model->fileNameBytes(), latin1);
}

TEST_F(WindowModelTest, DisplayTextEscapesWhatWouldMisleadTheReader) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"caf\xE9", "caf\\xE9"},
      {"\xC3", "\\xC3"},                          // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                 // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},        // a surrogate
      {"a\xE2\x80\xAE" "b", "a\\u202Eb"},         // right-to-left override
      {"\xE2\x81\xA6x\xE2\x80\x8F", "\\u2066x\\u200F"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes, as they are
  };
  for (const auto& c : cases) EXPECT_EQ(frontend::displayText(c.bytes), c.shown) << c.shown;
}

// An operation that tells half of its bytes, then waits until it is asked to stop.
frontend::Operations heldOperations() {
  // Only the split is replaced. The questions asked before it still use the real operations, and
  // since the tests name a source in an empty temporary folder there is nothing to ask about.
  frontend::Operations operations = frontend::fileOperations();
  operations.split = [](const std::string&, std::int32_t, splitset::Host& host) -> splitset::SplitResult {
    // Gives the tests a fixed point to wait for: once progress() is 50 they know that the
    // operation is running and will stay so until it is told to stop.
    host.bytesDone(50, 100);
    // Shorter than the 30 s of runUntil(), so if a stop never arrives the operation still ends by
    // itself and the test fails with a message instead of hanging when the model is destroyed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!host.stopRequested() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Thrown after a stop and at the deadline alike. The model tells the two apart by whether it
    // was asked to stop: asked, it says "Stopped."; not asked, it reports a general error.
    throw splitset::Interrupted(splitset::Operation::Split, "source.bin", "/data/source.bin");
  };
  return operations;
}

TEST_F(WindowModelTest, WhileBusyOnlyStopCloseAndTheLinkAreUsable) {
  makeModel(heldOperations());
  // With the custom size ticked, the drop-down is the one control that is not usable even while
  // idle.
  customSize("1");
  model->editFileName(path("source.bin"));
  const frontend::Usable idle = model->usable();
  EXPECT_TRUE(idle.mode && idle.fileName && idle.browse && idle.segmentSizes && idle.custom &&
              idle.go && idle.help && idle.drops);
  EXPECT_FALSE(idle.predefined);
  EXPECT_EQ(model->menu().size(), 3u);

  model->go();
  // Leaves the model busy: the worker is held in the operation, and the calls that will end it
  // have not been posted yet.
  ASSERT_TRUE(loop.runUntil([&] { return model->progress() == 50; }));
  EXPECT_TRUE(model->busy());
  const frontend::Usable busy = model->usable();
  EXPECT_FALSE(busy.mode || busy.fileName || busy.browse || busy.segmentSizes || busy.help ||
               busy.drops);
  EXPECT_TRUE(busy.go);
  EXPECT_STREQ(model->goText(), "&Stop");
  EXPECT_TRUE(model->percentShown());
  EXPECT_TRUE(model->menu().empty());

  // The same button starts and stops, so a second go() while busy is a request to stop. It returns
  // at once, and the button stays unusable until the worker has really ended.
  model->go();  // Stop
  EXPECT_FALSE(model->usable().go) << "until the operation has stopped";
  ASSERT_TRUE(loop.runUntil([&] { return view.ended == 1; }));
  EXPECT_EQ(view.messages, std::vector<Message>{information("Stopped.")});
  // After a stop the bar is already back at 0 when the box appears, unlike a finished operation,
  // which shows its box with the bar at 100.
  EXPECT_EQ(view.progressAtMessage, std::vector<int>{0});
  EXPECT_FALSE(model->busy());
  const frontend::Usable after = model->usable();
  EXPECT_TRUE(after.mode && after.fileName && after.browse && after.segmentSizes && after.go &&
              after.help && after.drops);
  EXPECT_STREQ(model->goText(), "&Go !");
  EXPECT_FALSE(model->percentShown());
  EXPECT_EQ(model->fileNameText(), path("source.bin")) << "a stopped split keeps the name";
  EXPECT_EQ(view.closeCalls, 0);
}

// Asked to stop, by "Stop" or by a close, the button says so at once and can do
// nothing more until the operation has stopped (a join may have to finish writing
// out its file first); the view is told before the operation ends.
TEST_F(WindowModelTest, StopReadsStoppingUntilTheOperationHasStopped) {
  // Both ways of asking for a stop must leave the button in the same state. A close request is
  // answered with false, since the window may not go before the worker has ended.
  const struct {
    const char* name;
    std::function<void(WindowModel&)> stop;
  } cases[] = {
      {"Stop", [](WindowModel& m) { m.go(); }},
      {"a close", [](WindowModel& m) { EXPECT_FALSE(m.closeRequested()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeModel(heldOperations());
    view.goTexts.clear();
    customSize("1");
    model->editFileName(path("source.bin"));
    model->go();
    ASSERT_TRUE(loop.runUntil([&] { return model->progress() == 50; }));
    EXPECT_TRUE(model->stopOffered());
    c.stop(*model);
    EXPECT_STREQ(model->goText(), "Stopping...");
    EXPECT_FALSE(model->stopOffered());
    EXPECT_FALSE(model->usable().go);
    ASSERT_GE(view.goTexts.size(), 2u);
    EXPECT_EQ(view.goTexts.back(), "Stopping...") << "told before the operation has stopped";
    // The entry before it is from the start of the operation, so the button went straight from
    // "&Stop" to "Stopping..." with nothing in between.
    EXPECT_EQ(view.goTexts[view.goTexts.size() - 2], "&Stop");
    // What was told up to here. Anything later may only be "&Go !", so a late progress report must
    // not bring "&Stop" back while the operation is ending.
    const std::size_t told = view.goTexts.size();
    ASSERT_TRUE(loop.runUntil([&] { return !model->busy(); }));
    EXPECT_STREQ(model->goText(), "&Go !");
    EXPECT_TRUE(model->usable().go);
    for (std::size_t i = told; i < view.goTexts.size(); ++i) EXPECT_EQ(view.goTexts[i], "&Go !");
  }
}

// While busy the caption starts with the share done, and follows the bar; the title
// itself (the caption of the general error report) stays as it is.
TEST_F(WindowModelTest, TheWindowTitleShowsThePercentageWhileBusy) {
  // Run once with the built-in title and once with a branded one, since the percentage is put in
  // front of whichever is in force.
  for (const std::vector<std::string>& branding : {std::vector<std::string>{},
                                                   std::vector<std::string>{"Mine"}}) {
    makeModel(heldOperations());
    model->applyBranding(branding);
    const std::string title = branding.empty() ? "Dado Dezevira" : branding[0];
    // Cleared after the branding, which may itself report a title, so the list starts with the
    // click.
    view.titles.clear();
    EXPECT_EQ(model->windowTitle(), title);
    customSize("1");
    model->editFileName(path("source.bin"));
    model->go();
    EXPECT_EQ(model->windowTitle(), "0% - " + title) << "from the start";
    ASSERT_TRUE(loop.runUntil([&] { return model->progress() == 50; }));
    EXPECT_EQ(model->windowTitle(), "50% - " + title);
    EXPECT_EQ(model->title(), title);
    EXPECT_EQ(model->errorReport("x").caption, title);
    model->go();  // Stop
    ASSERT_TRUE(loop.runUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->windowTitle(), title);
    // The third entry comes from the bar going back to 0 while the model is still busy; only after
    // that does the plain title return.
    EXPECT_EQ(view.titles, (std::vector<std::string>{"0% - " + title, "50% - " + title,
                                                     "0% - " + title, title}));
  }
}

// The link is one only with an address: without one, a click opens nothing (the
// opener would be started with an empty address and fail without a word).
TEST_F(WindowModelTest, ALinkWithoutAnAddressIsNone) {
  // An empty third field counts as no address, while an empty caption with an address still makes
  // a link. The address alone decides.
  const struct {
    std::vector<std::string> branding;
    bool usable;
  } cases[] = {
      {{}, false},
      {{"Mine", "Go there"}, false},
      {{"Mine", "Go there", ""}, false},
      {{"Mine", "Go there", "https://example.org/"}, true},
      {{"Mine", "", "https://example.org/"}, true},
  };
  for (const auto& c : cases) {
    makeModel(frontend::fileOperations());
    // makeModel() has applied empty branding already, so what that reported is dropped before the
    // case's own branding is applied.
    view.linkUsable.clear();
    model->applyBranding(c.branding);
    EXPECT_EQ(model->linkUsable(), c.usable) << c.branding.size();
    // With fewer than two fields the caption keeps its default, so nothing is checked about the
    // view being told.
    if (c.branding.size() >= 2) {
      EXPECT_EQ(view.linkUsable, std::vector<bool>{c.usable}) << "the view is told";
    }
  }

  // The opener records what it was given; only the click with an address reaches it.
  const std::string opened = path("opened");
  const std::string opener = path("opener.sh");
  // Appends its first argument in brackets. An opener started with an empty address would leave
  // the line "[]", so a click that should do nothing cannot go unnoticed.
  std::ofstream(opener) << "#!/bin/sh\necho \"[$1]\" >> '" << opened << "'\n";
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
  // While the opener has not run there is no file, the stream fails to open and the result is an
  // empty string, which the wait below takes as "not yet".
  const auto contents = [&opened] {
    std::ifstream in(opened);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const char* before = std::getenv("DEZEVIRA_URL_OPENER");
  // Copied into a string because the pointer from getenv() may no longer be valid once setenv()
  // changes the same variable.
  const std::optional<std::string> saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("DEZEVIRA_URL_OPENER", opener.c_str(), 1);
  makeModel(frontend::fileOperations());
  // This model has no address yet. Its click goes first, so if it started the opener, that line
  // has the longest time to show up.
  model->linkClicked();
  model->applyBranding({"Mine", "Go there", "https://example.org/"});
  model->linkClicked();
  // The opener is a separate process and linkClicked() does not report its end, so the file is
  // polled for up to 500 * 10 ms = 5 s.
  for (int i = 0; i < 500 && contents().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a first call's line, had it run
  EXPECT_EQ(contents(), "[https://example.org/]\n");
  // Puts the variable back for the tests that follow in this process. The checks since it was set
  // are EXPECTs, because an ASSERT would leave the test before this point.
  if (saved) {
    ::setenv("DEZEVIRA_URL_OPENER", saved->c_str(), 1);
  } else {
    ::unsetenv("DEZEVIRA_URL_OPENER");
  }
}

// While busy, a close request is refused but remembered. When the operation has stopped, the model
// itself calls closeWindow(), the view asks again and is now allowed, and "Stopped." is left out
// because the window is going away.
TEST_F(WindowModelTest, CloseWhileBusyStopsThenClosesWithoutABox) {
  makeModel(heldOperations());
  customSize("1");
  model->editFileName(path("source.bin"));
  EXPECT_TRUE(model->closeRequested()) << "idle: at once";
  model->go();
  ASSERT_TRUE(loop.runUntil([&] { return model->progress() == 50; }));
  EXPECT_FALSE(model->closeRequested());
  ASSERT_TRUE(loop.runUntil([&] { return view.ended == 1; }));
  EXPECT_EQ(view.messages, std::vector<Message>{});
  EXPECT_EQ(view.closeCalls, 1);
  EXPECT_TRUE(view.closed);
  EXPECT_FALSE(model->busy());
}

// The same exception as after a stop, but with no stop asked for. It must not be told as
// "Stopped.", since the user did nothing, and appears under the window's title with the
// exception's own text.
TEST_F(WindowModelTest, AnInterruptionNobodyAskedForIsAGeneralError) {
  frontend::Operations operations = frontend::fileOperations();
  operations.split = [](const std::string&, std::int32_t, splitset::Host&) -> splitset::SplitResult {
    throw splitset::Interrupted(splitset::Operation::Split, "source.bin", "/data/source.bin");
  };
  makeModel(operations);
  customSize("1");
  model->editFileName(path("source.bin"));
  const Message report{Kind::Error, "Dado Dezevira",
                       "Split of \"/data/source.bin\" interrupted: the segments it wrote are removed.", {}};
  EXPECT_EQ(go(), std::vector<Message>{report});
}

// The desktop hears of an end only when the operation itself ran long and the
// user is in another window; the time spent answering a question does not count.
TEST_F(WindowModelTest, ALongOperationThatEndsUnwatchedIsToldOnTheDesktop) {
  using std::chrono::seconds;
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  const struct {
    const char* name;
    seconds runs;
    bool active;
    bool fails;
    seconds atQuestion;  // the user's time on "Replace it?" before the split
    std::vector<frontend::Notice> notices;
  } cases[] = {
      {"long, elsewhere", seconds(11), false, false, seconds(0),
       {{"Dado Dezevira", "Done!!\nsource.bin: 1 segment of 1 KB and source.bin.fsm in /data", false}}},
      {"long, failed, elsewhere", seconds(40), false, true, seconds(0),
       {{"Dado Dezevira", "Disk full!", true}}},
      {"long, watched", seconds(600), true, false, seconds(0), {}},
      {"just 10 s, elsewhere", seconds(10), false, false, seconds(0), {}},
      {"short after a long question", seconds(1), false, false, seconds(60), {}},
      {"long after a question", seconds(30), false, false, seconds(5),
       {{"Dado Dezevira", "Done!!\nsource.bin: 1 segment of 1 KB and source.bin.fsm in /data", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frontend::Operations operations = frontend::fileOperations();
    operations.split = [&c, now](const std::string&, std::int32_t, splitset::Host&) {
      *now += c.runs;
      // Thrown after the clock has moved on, so a failure also counts as a long operation and is
      // told with its own text.
      if (c.fails) throw std::runtime_error("Disk full!");
      splitset::SplitResult result;
      result.mainFilePath = "/data/source.bin.fsm";
      result.segmentCount = 1;
      result.bytes = 1024;
      return result;
    };
    makeModel(operations);
    // The clock belongs to the model, so it has to be set again after each makeModel().
    model->setClock([now] { return *now; });
    view.active = c.active;
    view.notices.clear();
    customSize("1");
    // The question appears only if the split would replace something, so a main file is put there
    // for the cases that spend time on it and removed for the others.
    const bool asks = c.atQuestion.count() > 0;
    writeFile("source.bin", "x");
    if (asks) {
      writeFile("source.bin.fsm", "Dado Dezevira\n");
    } else {
      std::remove(path("source.bin.fsm").c_str());
    }
    model->editFileName(path("source.bin"));
    view.answers = {Answer::Yes};
    // The question's box is where the time passes.
    view.onQuestion = [&] { *now += c.atQuestion; };
    go();
    // The function refers to this turn's case and would be left dangling when the loop moves on,
    // as the view outlives it.
    view.onQuestion = nullptr;
    EXPECT_EQ(view.notices, c.notices);
  }
}

// Each way an operation can end, with the operation standing in for the real one.
TEST_F(WindowModelTest, EveryOutcomeIsToldAsBefore) {
  const std::string mainFile = "/data/set.bin.fsm";
  const splitset::DamagedSegmentError damaged("/data/set.bin.2.fss", "/data/set.bin.sha256sums");
  const platform::Error cause("open file", "/data/set.bin", "/data/set.bin", 2, "No such file or directory");
  using Raise = std::function<void()>;
  const struct {
    const char* name;
    Mode mode;
    Raise raise;
    std::vector<std::string> branding;
    // A general error's text gets a full stop unless it ends in one or in an exclamation mark:
    // "Gone" becomes "Gone.", "Disk full!" stays, and "Why?" becomes "Why?.". The free space case
    // turns 3 << 20 bytes into 3.0 MB and 1536 * 1024 into 1.5 MB, and drops the folder's final
    // slash.
    Message shown;
  } cases[] = {
      {"unreadable source", Mode::Split,
       [&] { throw splitset::RefusedError(splitset::Refusal::SourceUnreadable, "/data/set.bin", "/data/set.bin", cause); },
       {}, error("Can't read file specified.  Try again.", "No such file or directory.\n\nFile: /data/set.bin")},
      {"corrupted main file", Mode::Join,
       [&] { throw splitset::RefusedError(mainFile, mainFile, "its first line is not \"Dado Dezevira\""); },
       {}, error("File is corrupted.", "Its first line is not \"Dado Dezevira\".\n\nFile: " + mainFile)},
      {"output not replaceable", Mode::Join,
       [&] { throw splitset::RefusedError(splitset::Refusal::OutputNotReplaceable, "/data/set.bin", "/data/set.bin", cause); },
       {}, error(" Can't recreate file.  Please try again.", "No such file or directory.\n\nFile: /data/set.bin")},
      {"damaged segment", Mode::Join, [&] { throw damaged; }, {},
       error(frontend::damagedJoinText(damaged))},
      {"not enough free space", Mode::Split,
       [] { throw splitset::NotEnoughSpaceError("/media/stick/", "/media/stick/", 3 << 20, 1536 * 1024); },
       {}, error("Not enough free space in /media/stick: it needs 3.0 MB, 1.5 MB are free.")},
      {"general error", Mode::Join, [] { throw platform::Error("Cannot open file \"x\". Gone"); }, {},
       Message{Kind::Error, "Dado Dezevira", "Cannot open file \"x\". Gone.", {}}},
      {"general error ending in a question", Mode::Join, [] { throw std::runtime_error("Why?"); },
       {}, Message{Kind::Error, "Dado Dezevira", "Why?.", {}}},
      {"general error, branded", Mode::Split, [] { throw std::runtime_error("Disk full!"); },
       {"Branded title"}, Message{Kind::Error, "Branded title", "Disk full!", {}}},
  };
  for (const auto& c : cases) {
    frontend::Operations operations;
    operations.split = [&c](const std::string&, std::int32_t, splitset::Host&) -> splitset::SplitResult {
      c.raise();
      // Not reached, as each raise throws; it is there because the function has to return a
      // result.
      return {};
    };
    operations.join = [&c](const std::string&, const std::string&, splitset::Host&) -> splitset::JoinResult {
      c.raise();
      return {};
    };
    operations.folderWritable = [](const std::string&) { return true; };
    makeModel(operations);
    model->applyBranding(c.branding);
    model->chooseMode(c.mode);
    customSize("1");
    model->editFileName(c.mode == Mode::Join ? mainFile : "/data/set.bin");
    EXPECT_EQ(go(), std::vector<Message>{c.shown}) << c.name;
    // Unlike after a success, the name is kept, so the user can put the cause right and click
    // again.
    EXPECT_EQ(model->fileNameText(), c.mode == Mode::Join ? mainFile : "/data/set.bin")
        << c.name << ": the name stays";
    EXPECT_FALSE(model->busy()) << c.name;
  }
}

// What the boxes of a finished split and join say comes from what the operation
// reports: none of these files is on disk.
TEST_F(WindowModelTest, DoneAndCompleteSayWhatWasWrittenAndWhere) {
  // A grouping without a separator, so that 1498 stays as it is; the other cases write 1,498.
  const frontend::DigitGrouping none{};
  const struct {
    const char* name;
    frontend::DigitGrouping grouping;
    // The size is named by the largest unit that divides it: 50 * 1024 KB is 50 MB, 3 * 1024 *
    // 1024 KB is 3 GB, and 3000 KB stays "3,000 KB". The floppy size of 1400 KB is called 1.4 MB,
    // as in the drop-down.
    std::int32_t sizeKB;  // 0: a join
    splitset::SplitResult split;
    splitset::JoinResult join;
    // Built from the result alone: the checksum list is named only if the operation says it wrote
    // one, one segment is singular, and a file in the root has the folder "/". For a join,
    // 2147483648 bytes are 2.0 GB, while 1023 bytes are below 1 KB and stay in bytes.
    std::string details;
    frontend::FolderToOpen folder;
  } cases[] = {
      {"split, floppy size", frontend::kThousandsWithCommas, 1400,
       {"/home/u/Downloads/big.iso.fsm", 1498, 2'147'483'648, true}, {},
       "big.iso: 1,498 segments of 1.4 MB, big.iso.sha256sums and big.iso.fsm in /home/u/Downloads",
       {"/home/u/Downloads", "/home/u/Downloads/big.iso.fsm"}},
      {"split, 5 MB, no list, no grouping", none, 5120,
       {"/home/u/Downloads/big.iso.fsm", 1498, 2'147'483'648, false}, {},
       "big.iso: 1498 segments of 5 MB and big.iso.fsm in /home/u/Downloads",
       {"/home/u/Downloads", "/home/u/Downloads/big.iso.fsm"}},
      {"split, custom size, one segment, in /", frontend::kThousandsWithCommas, 3000,
       {"/notes.txt.fsm", 1, 20, true}, {},
       "notes.txt: 1 segment of 3,000 KB, notes.txt.sha256sums and notes.txt.fsm in /",
       {"/", "/notes.txt.fsm"}},
      {"split, a size typed in MB", frontend::kThousandsWithCommas, 50 * 1024,
       {"/data/x.fsm", 2, 60 << 20, true}, {}, "x: 2 segments of 50 MB, x.sha256sums and x.fsm in /data",
       {"/data", "/data/x.fsm"}},
      {"split, whole GB", frontend::kThousandsWithCommas, 3 * 1024 * 1024,
       {"/data/x.fsm", 1, 1, false}, {}, "x: 1 segment of 3 GB and x.fsm in /data", {"/data", "/data/x.fsm"}},
      {"join", frontend::kThousandsWithCommas, 0, {}, {"/home/u/Downloads/big.iso", 1498, 2'147'483'648, true},
       "big.iso, 2.0 GB, in /home/u/Downloads", {"/home/u/Downloads", "/home/u/Downloads/big.iso"}},
      {"join, bytes grouped", frontend::kThousandsWithCommas, 0, {}, {"/data/small.txt", 1, 1023, false},
       "small.txt, 1,023 bytes, in /data", {"/data", "/data/small.txt"}},
  };
  for (const auto& c : cases) {
    frontend::Operations operations;
    operations.split = [&c](const std::string&, std::int32_t, splitset::Host&) { return c.split; };
    operations.join = [&c](const std::string&, const std::string&, splitset::Host&) { return c.join; };
    operations.folderWritable = [](const std::string&) { return true; };
    makeModel(operations);
    model->setDigitGrouping(c.grouping);
    model->chooseMode(c.sizeKB == 0 ? Mode::Join : Mode::Split);
    // For a join this types "0", which a split would refuse but a join accepts, so both kinds of
    // case can go through the same lines.
    customSize(std::to_string(c.sizeKB));
    model->editFileName("/data/anything");
    const std::vector<Message> shown = go();
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_EQ(shown[0].kind, Kind::Information) << c.name;
    EXPECT_EQ(shown[0].text, c.sizeKB == 0 ? "Complete!" : "Done!!") << c.name;
    EXPECT_EQ(shown[0].details, c.details) << c.name;
    EXPECT_EQ(shown[0].openFolder, c.folder) << c.name;
  }
}

// A split or a join that refuses to begin keeps its words and says in the details
// why, and of which file, as the system told it.
TEST_F(WindowModelTest, ARefusalSaysWhichFileAndWhyInTheDetails) {
  writeFile("held.bin", "held by another program");
  writeFile("set.bin.fsm", "Dado Dezevira\r\n");
  // Root writes into any folder whatever its mode; a read-only mount stops it.
  std::string reasonReadOnly = "Permission denied.";
  std::string why;
  // Decides how the folder is made unwritable: permissions do not stop root, so root needs a
  // mount. The two give different reasons, and the expected text follows.
  if (splitset_test::runningAsRoot()) {
    if (!mountTmpfs("ro", "1m", &why)) GTEST_SKIP() << why;
    reasonReadOnly = "Read-only file system.";
  } else {
    std::filesystem::create_directory(splitset_test::fsPath(path("ro")));
  }
  // The set has to be written while the folder still takes new files; just below it is closed to
  // them.
  writeFile("ro/out.1.fss", "abc");
  writeFile("ro/out.fsm", "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nout\r\n1\r\n");
  if (splitset_test::runningAsRoot()) {
    ASSERT_TRUE(remountReadOnly("ro"));
  } else {
    // Read and execute are left to the owner, so the main file and its segment can still be opened
    // and just creating a file fails.
    std::filesystem::permissions(splitset_test::fsPath(path("ro")),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  // Stays open until the test ends and shares with nobody, so the split's own attempt to open
  // held.bin for reading is refused as in use.
  const platform::File held = platform::File::openRead(path("held.bin"), platform::Share::None);
  // A join from a folder that takes no new file asks where to save it: a name in
  // that same folder is refused, and says why.
  view.saveAnswer = path("ro/out");

  const struct {
    const char* name;
    Mode mode;
    std::string file;
    Message shown;
  } cases[] = {
      {"missing source", Mode::Split, path("missing.bin"),
       error("Can't read file specified.  Try again.",
             "No such file or directory.\n\nFile: " + path("missing.bin"))},
      {"source in use", Mode::Split, path("held.bin"),
       error("Can't read file specified.  Try again.",
             "The file is in use by another program.\n\nFile: " + path("held.bin"))},
      {"read-only folder", Mode::Join, path("ro/out.fsm"),
       error(" Can't recreate file.  Please try again.", reasonReadOnly + "\n\nFile: " + path("ro/out"))},
      {"corrupted main file", Mode::Join, path("set.bin.fsm"),
       error("File is corrupted.", "It has only 1 line, not 5.\n\nFile: " + path("set.bin.fsm"))},
  };
  for (const auto& c : cases) {
    // One model serves all cases, so mode, size and name are set anew in each.
    model->chooseMode(c.mode);
    customSize("1");
    model->editFileName(c.file);
    EXPECT_EQ(go(), std::vector<Message>{c.shown}) << c.name;
  }
}

// A set in cd/ that the stand-in says cannot be written, made by a split of
// 2500 bytes of 1 KB segments; the source lies beside it, changed since.
class ReadOnlySetTest : public WindowModelTest {
 protected:
  // 2500 bytes at 1 KB make three segments, of 1024, 1024 and 452 bytes. The base comes first
  // because the folders are made inside its temporary folder.
  void SetUp() override {
    WindowModelTest::SetUp();
    whole = splitset_test::patternBytes(2500);
    for (const char* folder : {"cd", "home"}) {
      std::filesystem::create_directory(splitset_test::fsPath(path(folder)));
    }
    writeFile("cd/data.bin", whole);
    splitset_test::RecordingHost host;
    splitset::SplitFile(path("cd/data.bin"), 1, host);
    // On a disk that can be written, a join would ask before replacing it.
    writeFile("cd/data.bin", "the source, changed since");
    // Taken after the source was changed, so it is the state that a join must leave untouched in
    // cd/.
    onCd = contentsOf("cd");
  }

  // The model over the real operations, with cd/ not writable unless writable.
  void makeReadOnlyModel(bool writable = false) {
    frontend::Operations operations = frontend::fileOperations();
    // Answers for the folder instead of the disk, which can in truth be written, and notes each
    // folder it was asked about. The tests can so check both what the model did and that it asked
    // about the right place.
    operations.folderWritable = [this, writable](const std::string& folder) {
      checkedFolders.push_back(folder);
      return writable || !sameFolder(folder, path("cd"));
    };
    makeModel(operations);
    model->setStartFolder(dir(), path("home"), "/opt/program");
    model->chooseMode(Mode::Join);
  }

  // Whether a and b name one folder, with or without a final separator.
  static bool sameFolder(const std::string& a, const std::string& b) {
    // Cuts the separators off the end but stops at one character, so the root stays "/" and does
    // not turn into an empty name.
    const auto bare = [](std::string full) {
      while (full.size() > 1 && (full.back() == '/' || full.back() == '\\')) full.pop_back();
      return full;
    };
    return bare(platform::fullPath(a)) == bare(platform::fullPath(b));
  }

  // The bytes before the split, which a join from cd/ has to give back; the data.bin now lying
  // there has other contents.
  std::string whole;
  std::map<std::string, std::string> onCd;
  std::vector<std::string> checkedFolders;
};

// If the set's folder takes no new file, the model asks for a name before it joins. A name that is
// the main file or one of the segments is refused even then, since writing it would destroy what
// is being read.
TEST_F(ReadOnlySetTest, AJoinAsksWhereToSaveAndCancelWritesNothing) {
  const std::string refused = " Can't recreate file.  Please try again.";
  const auto complete = [this](const std::string& name) {
    Message m = information("Complete!");
    // 2500 / 1024 = 2.44, shown as 2.4 KB whatever name the file was saved under.
    m.details = name + ", 2.4 KB, in " + path("home");
    m.openFolder = frontend::FolderToOpen{path("home"), path("home/" + name)};
    return m;
  };
  const struct {
    const char* name;
    std::optional<std::string> answer;
    std::vector<Message> shown;
    std::string written;  // the file that holds the joined bytes, "" for none
  } cases[] = {
      {"line 4's name in home", path("home/data.bin"), {complete("data.bin")}, "home/data.bin"},
      {"another name", path("home/joined.bin"), {complete("joined.bin")}, "home/joined.bin"},
      {"cancelled", std::nullopt, {}, ""},
      {"the main file", path("cd/data.bin.fsm"),
       {error(refused, "It is the main file of the set being joined.\n\nFile: " + path("cd/data.bin.fsm"))}, ""},
      {"a segment file", path("cd/data.bin.2.fss"),
       {error(refused, "It is segment file 2 of the set being joined.\n\nFile: " + path("cd/data.bin.2.fss"))},
       ""},
  };
  for (const auto& c : cases) {
    // home/ is made empty for each case, so its listing shows exactly what this join wrote.
    std::filesystem::remove_all(splitset_test::fsPath(path("home")));
    std::filesystem::create_directory(splitset_test::fsPath(path("home")));
    makeReadOnlyModel();
    view.saveAsked.clear();
    view.saveAnswer = c.answer;
    checkedFolders.clear();
    model->editFileName(path("cd/data.bin.fsm"));
    const int ended = view.ended;

    EXPECT_EQ(go(), c.shown) << c.name;
    // Cancelling shows no box at all, so this count is the one sign that the model has finished
    // with the click and not merely fallen silent.
    EXPECT_EQ(view.ended, ended + 1) << c.name << ": the window is usable again";
    ASSERT_EQ(checkedFolders.size(), 1u) << c.name;
    EXPECT_TRUE(sameFolder(checkedFolders[0], path("cd"))) << c.name << ": " << checkedFolders[0];
    // The dialog starts in the home folder with the name that the set gives its file, even though
    // the program was started in another folder.
    EXPECT_EQ(view.saveAsked, std::vector<std::string>{path("home") + " | data.bin"}) << c.name;
    EXPECT_EQ(contentsOf("cd"), onCd) << c.name << ": nothing changes beside the set";
    if (c.written.empty()) {
      EXPECT_EQ(listing(path("home")), std::set<std::string>{}) << c.name;
      EXPECT_EQ(model->fileNameText(), path("cd/data.bin.fsm")) << c.name << ": the name stays";
    } else {
      // substr(5) drops the leading "home/", since the listing holds bare names. The whole listing
      // is compared, so a leftover partial file would fail the case too.
      EXPECT_EQ(listing(path("home")), std::set<std::string>{c.written.substr(5)}) << c.name;
      EXPECT_EQ(readFile(c.written), whole) << c.name;
      EXPECT_EQ(model->fileNameText(), "") << c.name;
    }
    EXPECT_EQ(model->progress(), 0) << c.name;
  }
}

// The save dialog must come up only for a sound set in a folder that takes no file. A folder that
// can be written leads to the usual replace question, and a broken or missing main file is
// reported before anything is asked.
TEST_F(ReadOnlySetTest, OtherwiseTheJoinGoesAsBefore) {
  writeFile("cd/other.fsm", "Dado Dezevira\r\n\r\n\r\n\r\nnot a number\r\n");
  const struct {
    const char* name;
    bool writable;
    std::string mainFile;
    std::string shownText;  // the first box's
  } cases[] = {
      // The source beside the set is newer: the question as before, answered no.
      {"a folder that can be written", true, "cd/data.bin.fsm",
       frontend::joinReplaceQuestion(path("cd/data.bin.fsm"))},
      {"a corrupted main file", false, "cd/other.fsm", "File is corrupted."},
      {"a missing main file", false, "cd/missing.fsm",
       "Cannot open file \"" + path("cd/missing.fsm") + "\". No such file or directory."},
  };
  for (const auto& c : cases) {
    makeReadOnlyModel(c.writable);
    view.saveAsked.clear();
    // A name is ready although no dialog is expected: if one came up after all, the join would
    // write into home/ and the empty listing below would show it.
    view.saveAnswer = path("home/data.bin");
    model->editFileName(path(c.mainFile));
    const std::vector<Message> shown = go();
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_EQ(shown[0].text, c.shownText) << c.name;
    EXPECT_EQ(view.saveAsked, std::vector<std::string>{}) << c.name;
    EXPECT_EQ(listing(path("home")), std::set<std::string>{}) << c.name;
    EXPECT_EQ(contentsOf("cd").at("data.bin"), "the source, changed since") << c.name;
  }
}

// The folder's own answer: a set on a read-only mount.
TEST_F(WindowModelTest, ASetOnAReadOnlyMountIsJoinedWhereTheUserSays) {
  std::string why;
  // Mounting needs rights that the test may not have, so it is skipped, not failed, and says why.
  if (!mountTmpfs("cd", "1m", &why)) GTEST_SKIP() << why;
  const std::string whole = splitset_test::patternBytes(3000);
  writeFile("cd/data.bin", whole);
  splitset_test::RecordingHost host;
  splitset::SplitFile(path("cd/data.bin"), 1, host);
  // Removed while the folder can still be written, so that the check below that no data.bin
  // appeared there means something.
  std::filesystem::remove(splitset_test::fsPath(path("cd/data.bin")));
  ASSERT_TRUE(remountReadOnly("cd"));
  // Asks the real function about both folders first. If it judged either wrongly, the rest of the
  // test would fail for a reason hard to see.
  ASSERT_FALSE(platform::folderWritable(path("cd")));
  ASSERT_TRUE(platform::folderWritable(dir()));

  model->setStartFolder(dir(), dir(), "/opt/program");
  model->chooseMode(Mode::Join);
  // A name in that folder again cannot be made either: refused, and why.
  model->editFileName(path("cd/data.bin.fsm"));
  view.saveAnswer = path("cd/data.bin");
  EXPECT_EQ(go(), std::vector<Message>{error(" Can't recreate file.  Please try again.",
                                             "Read-only file system.\n\nFile: " + path("cd/data.bin"))});
  EXPECT_FALSE(exists("cd/data.bin"));

  view.saveAsked.clear();
  // The refused join left the name in the field, so go() tries the same set again, now with a
  // place that can be written.
  view.saveAnswer = path("data.bin");
  EXPECT_EQ(withoutDetails(go()), std::vector<Message>{information("Complete!")});
  EXPECT_EQ(view.saveAsked, std::vector<std::string>{dir() + " | data.bin"});
  EXPECT_EQ(readFile("data.bin"), whole);
}

TEST_F(WindowModelTest, AMainFileThatIsNoneIsCorruptedForAJoinAsForAVerify) {
  writeFile("notes.txt.fsm", "just some notes\r\n");
  model->chooseMode(Mode::Join);
  model->editFileName(path("notes.txt.fsm"));
  const std::vector<Message> joined = go();
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].caption, "Error");
  EXPECT_EQ(joined[0].text, "File is corrupted.");
  EXPECT_FALSE(joined[0].details.empty());

  frontend::Operations operations = frontend::fileOperations();
  operations.verify = [](const std::string& mainFile, splitset::Host&) -> splitset::VerifyReport {
    throw splitset::RefusedError(mainFile, mainFile, "its first line is not \"Dado Dezevira\"");
  };
  makeModel(operations);
  // verify() is called directly and not through the fixture's go(), so the test clears the
  // messages and waits for the end itself.
  view.messages.clear();
  const int ended = view.ended;
  model->verify(path("notes.txt.fsm"));
  ASSERT_TRUE(loop.runUntil([&] { return view.ended == ended + 1; }));
  EXPECT_EQ(view.messages,
            std::vector<Message>{error("File is corrupted.", "Its first line is not \"Dado Dezevira\".\n\nFile: " +
                                                                 path("notes.txt.fsm"))});
}

// Counts the ends across the whole test: the split is the first, so the two verifications are
// awaited as 2 and 3. 2500 bytes at 1 KB give the three segments named in the report.
TEST_F(WindowModelTest, VerifySetTellsTheReportWithTheBarFull) {
  writeFile("data.bin", splitset_test::patternBytes(2500));
  customSize("1");
  model->editFileName(path("data.bin"));
  ASSERT_EQ(withoutDetails(go()), std::vector<Message>{information("Done!!")});
  view.messages.clear();
  view.progressAtMessage.clear();
  model->verify(path("data.bin.fsm"));
  ASSERT_TRUE(loop.runUntil([&] { return view.ended == 2; }));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].kind, Kind::Information);
  EXPECT_EQ(view.messages[0].text, "All 3 segment files are intact.");
  EXPECT_EQ(view.progressAtMessage, std::vector<int>{100});
  EXPECT_EQ(model->progress(), 0);

  // A missing segment is no exception but a result: the verification still runs to its end and the
  // report, now an error, has to name the file.
  std::filesystem::remove(splitset_test::fsPath(path("data.bin.2.fss")));
  view.messages.clear();
  model->verify(path("data.bin.fsm"));
  ASSERT_TRUE(loop.runUntil([&] { return view.ended == 3; }));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].kind, Kind::Error);
  EXPECT_EQ(view.messages[0].caption, "Error");
  EXPECT_NE(view.messages[0].text.find("data.bin.2.fss"), std::string::npos);
}

// Gives a starting file only for an existing .fsm file that is not a folder, with its full path.
// Its contents do not matter here: the "x" in set.bin.fsm is enough.
TEST_F(WindowModelTest, VerifyStartsAtTheMainFileNamedInTheField) {
  writeFile("set.bin.fsm", "x");
  std::filesystem::create_directory(splitset_test::fsPath(path("folder.fsm")));
  model->setStartFolder(dir(), "/home/nobody", "/opt/program");
  const struct {
    const char* typed;
    std::string start;
  } cases[] = {
      {"set.bin.fsm", path("set.bin.fsm")},
      {"missing.fsm", ""},
      {"folder.fsm", ""},
      {"set.bin", ""},
      {"  ", ""},
  };
  for (const auto& c : cases) {
    model->editFileName(c.typed);
    EXPECT_EQ(model->verifyStartFile(), c.start) << c.typed;
  }
}

// A field that is absent keeps its default, but one that is present and empty is taken as it is,
// so three empty fields leave the title and the caption blank.
TEST_F(WindowModelTest, TheBrandingSetsTitleLinkCaptionAndAddress) {
  const struct {
    std::vector<std::string> fields;
    const char* title;
    const char* caption;
    const char* url;
  } cases[] = {
      {{}, "Dado Dezevira", "Visit my website", ""},
      {{"Mine"}, "Mine", "Visit my website", ""},
      {{"Mine", "Go there"}, "Mine", "Go there", ""},
      {{"Mine", "Go there", "https://example.org/"}, "Mine", "Go there", "https://example.org/"},
      {{"", "", ""}, "", "", ""},
  };
  for (const auto& c : cases) {
    makeModel(frontend::fileOperations());
    model->applyBranding(c.fields);
    EXPECT_EQ(model->title(), c.title);
    EXPECT_EQ(model->linkCaption(), c.caption);
    EXPECT_EQ(model->linkUrl(), c.url);
    EXPECT_EQ(model->errorReport("x").caption, c.title);
  }
}

TEST_F(WindowModelTest, CreationStartsAt1400WithTheTextsOfTheLayout) {
  // A second model on the same view and loop; view.model still points at the fixture's. It is
  // local, so it is gone before either of them. Until create() runs its size is 0, which is how
  // the test sees that create() sets it.
  WindowModel fresh(view, loop.post());
  EXPECT_EQ(fresh.SegmentSizeKB(), 0);
  fresh.create();  // this program file carries no trailer
  EXPECT_EQ(fresh.SegmentSizeKB(), 1400);
  EXPECT_EQ(fresh.segmentSizeShown(), 1400);
  EXPECT_EQ(fresh.title(), "Dado Dezevira");
  EXPECT_EQ(fresh.linkCaption(), "Visit my website");
  EXPECT_EQ(fresh.banner(), std::nullopt);
  EXPECT_EQ(fresh.mode(), Mode::Split);
  EXPECT_EQ(fresh.predefinedText(), "1.4 MB - Floppy Disk");
  EXPECT_FALSE(fresh.customSize());
  EXPECT_EQ(fresh.customSizeText(), "1");
  EXPECT_EQ(fresh.fileNameText(), "");
  EXPECT_EQ(fresh.progress(), 0);
}

TEST_F(WindowModelTest, TheSegmentSizeDialogShowsStoresAndTicksTheCustomSize) {
  EXPECT_EQ(model->segmentSizeShown(), 1400);
  // The stored size stays as given; only what the dialog shows is raised to the smallest size that
  // its field can hold.
  model->setSegmentSizeKB(0);
  EXPECT_EQ(model->segmentSizeShown(), 1) << "within the field's range";

  EXPECT_FALSE(model->usable().custom);
  // One call stores the size, ticks the custom size and fills in its text, so that the next click,
  // which works out the size afresh, arrives at the same number.
  model->useCustomSize(3000);
  EXPECT_EQ(model->SegmentSizeKB(), 3000);
  EXPECT_TRUE(model->customSize());
  EXPECT_EQ(model->customSizeText(), "3000");
  EXPECT_TRUE(model->usable().custom);
  EXPECT_FALSE(model->usable().predefined);
  // The next "Go !" uses it.
  model->editFileName("");
  // Ends in the error about the missing file, but the size is chosen before that, which is all
  // that is needed here.
  go();
  EXPECT_EQ(model->SegmentSizeKB(), 3000);

  // What the dialog's "OK" takes.
  const struct {
    const char* text;
    // A plus sign is allowed, but blanks, letters and decimals are not. Both ends of the range
    // count as inside, and 99999999999, too large for 32 bits, is refused rather than cut down to
    // some other number.
    std::optional<std::int32_t> size;
  } cases[] = {
      {"3000", 3000}, {"+12", 12},         {"1", 1},           {"1000000000", 1'000'000'000},
      {"0", {}},      {"-5", {}},          {"1.5", {}},        {"", {}},
      {" 7", {}},     {"1000000001", {}},  {"99999999999", {}}, {"12a", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(frontend::segmentSizeFromText(c.text), c.size) << c.text;
}

// Exactly one of the two size fields is usable at a time, in both directions, so a tick that is
// taken back must also give the drop-down back.
TEST_F(WindowModelTest, TickingTheCustomSizeSwapsWhatIsUsable) {
  model->tickCustomSize(true);
  EXPECT_TRUE(model->usable().custom);
  EXPECT_FALSE(model->usable().predefined);
  model->tickCustomSize(false);
  EXPECT_FALSE(model->usable().custom);
  EXPECT_TRUE(model->usable().predefined);
}

TEST_F(WindowModelTest, TheFileDialogsFiltersFollowTheMode) {
  // Compares only the texts, in order, as these are what the dialog lists.
  const auto texts = [](const std::vector<frontend::FileFilter>& filters) {
    std::vector<std::string> t;
    for (const frontend::FileFilter& f : filters) t.push_back(f.text);
    return t;
  };
  EXPECT_EQ(texts(model->browseFilters()),
            (std::vector<std::string>{"All Files (*.*)", "Programs (*.exe)", "Zip Files (*.zip)"}));
  model->chooseMode(Mode::Join);
  EXPECT_EQ(texts(model->browseFilters()), std::vector<std::string>{"File Split Main (*.fsm)"});
  // Called without a model, so the filter for choosing a main file cannot depend on the mode.
  EXPECT_EQ(texts(WindowModel::mainFileFilters()), std::vector<std::string>{"File Split Main (*.fsm)"});
}

}  // namespace
