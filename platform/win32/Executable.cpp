// Where the running program's file is, as Windows tells it.
#include <windows.h>

#include <string>

#include "platform/System.h"
#include "platform/win32/Text.h"

std::string ExecutableFolder() {
  // Long paths can exceed MAX_PATH: grow until the whole name fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  return Utf8Text(path.substr(0, separator));
}
