#include "ui_win32/taskbar.h"

#include <objbase.h>

#include <algorithm>
#include <utility>

namespace ui_win32 {

namespace {

TaskbarCalls*& replacedCalls() {
  static TaskbarCalls* calls = nullptr;
  return calls;
}

// COM on this thread, as a single-threaded apartment, for as long as it lives. A
// thread that already has COM otherwise keeps it as it is (and may use it).
class ComApartment {
 public:
  ComApartment() : m_result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    if (SUCCEEDED(m_result)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }

 private:
  HRESULT m_result;
};

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComPointer = std::unique_ptr<Interface, ComRelease>;

class SystemTaskbarCalls : public TaskbarCalls {
 public:
  bool connect() override {
    m_list.reset();
    if (!m_apartment) m_apartment = std::make_unique<ComApartment>();
    if (!m_apartment->usable()) return false;
    ITaskbarList3* list = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  reinterpret_cast<void**>(&list))) ||
        list == nullptr) {
      return false;
    }
    ComPointer<ITaskbarList3> held(list);
    if (FAILED(held->HrInit())) return false;
    m_list = std::move(held);
    return true;
  }

  bool setProgressState(HWND window, TBPFLAG state) override {
    return checked(m_list != nullptr && SUCCEEDED(m_list->SetProgressState(window, state)));
  }

  bool setProgressValue(HWND window, ULONGLONG completed, ULONGLONG total) override {
    return checked(m_list != nullptr && SUCCEEDED(m_list->SetProgressValue(window, completed, total)));
  }

  void flash(const FLASHWINFO& flash) override {
    FLASHWINFO info = flash;
    // Its result is whether the caption was active before: nothing to check.
    ::FlashWindowEx(&info);
  }

 private:
  // A failed call lets the interface go: the task bar is got anew when it says
  // that the button exists again.
  bool checked(bool succeeded) {
    if (!succeeded) m_list.reset();
    return succeeded;
  }

  // Declared first: the interface goes before COM does.
  std::unique_ptr<ComApartment> m_apartment;
  ComPointer<ITaskbarList3> m_list;
};

}  // namespace

std::unique_ptr<TaskbarCalls> systemTaskbarCalls() { return std::make_unique<SystemTaskbarCalls>(); }

void setTaskbarCalls(TaskbarCalls* calls) { replacedCalls() = calls; }

TaskbarButton::TaskbarButton(HWND window)
    : m_window(window), m_createdMessage(::RegisterWindowMessageW(L"TaskbarButtonCreated")) {
  if (TaskbarCalls* replaced = replacedCalls()) {
    m_calls = replaced;
  } else {
    m_own = systemTaskbarCalls();
    m_calls = m_own.get();
  }
  // Run as administrator, the window would not hear Explorer otherwise. Should
  // that fail, the button merely shows no progress.
  if (m_createdMessage != 0 && m_window != nullptr) {
    ::ChangeWindowMessageFilterEx(m_window, m_createdMessage, MSGFLT_ALLOW, nullptr);
  }
}

TaskbarButton::~TaskbarButton() = default;

void TaskbarButton::created(std::optional<int> percent) {
  // A new button shows no progress.
  m_state = TBPF_NOPROGRESS;
  m_value.reset();
  m_connected = m_calls->connect();
  showProgress(percent);
}

void TaskbarButton::showProgress(std::optional<int> percent) {
  if (!m_connected) return;
  const TBPFLAG state = percent ? TBPF_NORMAL : TBPF_NOPROGRESS;
  bool succeeded = true;
  if (m_state != state) {
    succeeded = m_calls->setProgressState(m_window, state);
    m_state = state;
    m_value.reset();
  }
  if (succeeded && percent) {
    const int shown = std::clamp(*percent, 0, 100);
    if (m_value != shown) {
      succeeded = m_calls->setProgressValue(m_window, static_cast<ULONGLONG>(shown), 100);
      m_value = shown;
    }
  }
  // The task bar is left alone until it says again that the button exists.
  if (!succeeded) m_connected = false;
}

void TaskbarButton::flash() {
  FLASHWINFO info{};
  info.cbSize = sizeof info;
  info.hwnd = m_window;
  info.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  info.uCount = 0;     // until the window comes to the foreground
  info.dwTimeout = 0;  // at the caret's rate
  m_calls->flash(info);
}

}  // namespace ui_win32
