// Whether Windows draws with a GPU, and the compositor's wait for the display's refresh.
//
// Direct3D says so itself where it draws in software: the adapter that shows the desktop, the
// first that DXGI lists, carries DXGI_ADAPTER_FLAG_SOFTWARE (DXGI_ADAPTER_DESC1.Flags) when it
// is WARP or the Microsoft Basic Render Driver, which also keeps its own vendor and device ids
// (0x1414, 0x8C) on the systems that set no flag. Wine reports a made-up hardware adapter
// there whatever draws beneath it, and draws Direct3D with the host's OpenGL: under Wine (its
// ntdll exports wine_get_version) the host's OpenGL renderer string tells, the same names of
// software rasterisers as on Linux. Every library is loaded only for the question, so that the
// program names none of them.
#include "platform/GpuDevice.h"

#include <windows.h>
// After windows.h.
#include <dxgi.h>

#include <cstring>
#include <initializer_list>

namespace {

template <typename F>
F Proc(HMODULE module, const char* name) {
  return module != nullptr
             ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
             : nullptr;
}

bool UnderWine() {
  return Proc<void (*)()>(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The names of Mesa's software rasterisers, as their OpenGL renderer strings give them, and
// Windows' own OpenGL 1.1, drawn by GDI.
bool IsSoftwareGl(const char* name) {
  if (name == nullptr) return true;
  for (const char* s :
       {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader", "GDI Generic"})
    if (std::strstr(name, s) != nullptr) return true;
  return false;
}

// The OpenGL renderer of a context on a window of our own that is never shown: false when it is
// a software rasteriser or none can be made.
bool HardwareGl() {
  HMODULE gl = LoadLibraryW(L"opengl32.dll");
  if (gl == nullptr) return false;
  const auto createContext = Proc<HGLRC(WINAPI*)(HDC)>(gl, "wglCreateContext");
  const auto makeCurrent = Proc<BOOL(WINAPI*)(HDC, HGLRC)>(gl, "wglMakeCurrent");
  const auto deleteContext = Proc<BOOL(WINAPI*)(HGLRC)>(gl, "wglDeleteContext");
  const auto getString = Proc<const unsigned char*(WINAPI*)(unsigned)>(gl, "glGetString");
  bool hardware = false;
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  HDC dc = window != nullptr ? GetDC(window) : nullptr;
  if (createContext != nullptr && makeCurrent != nullptr && deleteContext != nullptr &&
      getString != nullptr && dc != nullptr) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen != 0 && SetPixelFormat(dc, chosen, &format)) {
      if (HGLRC context = createContext(dc)) {
        if (makeCurrent(dc, context)) {
          const unsigned glRenderer = 0x1F01;
          hardware = !IsSoftwareGl(reinterpret_cast<const char*>(getString(glRenderer)));
          makeCurrent(nullptr, nullptr);
        }
        deleteContext(context);
      }
    }
  }
  if (dc != nullptr) ReleaseDC(window, dc);
  if (window != nullptr) DestroyWindow(window);
  FreeLibrary(gl);
  return hardware;
}

// The desktop's adapter as DXGI describes it: false when it draws in software or DXGI has none.
bool HardwareAdapter() {
  constexpr UINT BasicRenderVendor = 0x1414, BasicRenderDevice = 0x8C;
  HMODULE dxgi = LoadLibraryW(L"dxgi.dll");
  const auto create = Proc<HRESULT(WINAPI*)(REFIID, void**)>(dxgi, "CreateDXGIFactory1");
  bool hardware = false;
  IDXGIFactory1* factory = nullptr;
  if (create != nullptr &&
      SUCCEEDED(create(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) {
    IDXGIAdapter1* adapter = nullptr;
    if (factory->EnumAdapters1(0, &adapter) == S_OK) {
      DXGI_ADAPTER_DESC1 desc{};
      if (SUCCEEDED(adapter->GetDesc1(&desc)))
        hardware = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) == 0 &&
                   !(desc.VendorId == BasicRenderVendor && desc.DeviceId == BasicRenderDevice);
      adapter->Release();
    }
    factory->Release();
  }
  if (dxgi != nullptr) FreeLibrary(dxgi);
  return hardware;
}

}  // namespace

bool GpuDevicePresent() {
  return UnderWine() ? HardwareGl() : HardwareAdapter();
}

namespace {

// The desktop window manager's calls, loaded once.
struct TDwm {
  HRESULT(WINAPI* CompositionEnabled)(BOOL*) = nullptr;
  HRESULT(WINAPI* Flush)() = nullptr;
};

const TDwm& Dwm() {
  static const TDwm dwm = [] {
    HMODULE module = LoadLibraryW(L"dwmapi.dll");
    TDwm d;
    d.CompositionEnabled = Proc<HRESULT(WINAPI*)(BOOL*)>(module, "DwmIsCompositionEnabled");
    d.Flush = Proc<HRESULT(WINAPI*)()>(module, "DwmFlush");
    return d;
  }();
  return dwm;
}

}  // namespace

// The desktop window manager composes the screen once a refresh (always, from Windows 8 on); its
// flush returns when the next composition has taken what was drawn. Without composition
// (Windows 7's basic theme, Wine) there is nothing to wait for.
bool DisplayRefreshWaitAvailable() {
  BOOL composed = FALSE;
  return Dwm().CompositionEnabled != nullptr && Dwm().Flush != nullptr &&
         SUCCEEDED(Dwm().CompositionEnabled(&composed)) && composed;
}

bool WaitForDisplayRefresh() {
  return Dwm().Flush != nullptr && SUCCEEDED(Dwm().Flush());
}

void FinishWindowUpdate() {
  GdiFlush();
}
